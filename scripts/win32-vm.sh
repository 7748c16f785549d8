#!/usr/bin/env bash
# A small Debian machine that runs 32-bit x86 programs, for the 32-bit Windows checks on machines
# whose own kernel runs none. It is emulated with qemu-system-x86_64 (software emulation; no KVM
# needed) and made from Debian's packages only.
#
#   scripts/win32-vm.sh image [--disk]
#       Builds the machine's disk image if it is missing or its package list changed. With
#       --disk only the disk (Debian and the packages, made in a chroot here; mostly download
#       and unpacking), not the first boot, which emulates a processor for minutes: the disk can
#       be made while this machine compiles, the boot is better left for when it does not.
#   scripts/win32-vm.sh run [OPTION]... DIR -- COMMAND [ARG]...
#       Boots the machine (building the image first if needed), runs COMMAND in DIR, which the
#       guest sees at the same path (files read and written in place), and exits with the
#       command's exit code. The command's output comes through the guest's console. A boot that
#       yields no exit code (time-out, kernel panic) is a failure, shown with the console's last
#       lines. Every run starts from the same disk (a throw-away overlay), so nothing carries over.
#     --timeout SECONDS   the longest the machine may run (default 1800)
#     --forward PORT      this machine's 127.0.0.1:PORT leads to the guest's 127.0.0.1:PORT
#     --reach PORT        the guest's 127.0.0.1:PORT leads to this machine's 127.0.0.1:PORT
#     --console           the command reads this script's standard input
#   The guest has no other network: nothing outside it is reachable but the ports named.
#
# The image is cached in ${RAZI_VM_CACHE:-~/.cache/razi-win32-vm} (about 3 GB); the mirror is the
# first Debian one of this machine's apt sources. Environment: RAZI_VM_MEMORY (MiB, default 3072),
# RAZI_VM_CPUS (default 2).
#
# Facts this depends on: the guest's Wine crashes in its user-mode return unless the emulated CPU
# lacks SMAP (-cpu max,-smap); the 9p share is mounted with cache=loose (run.sh says why); the
# guest's loopback must be brought up by hand (there is no init system).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
guest="$here/win32-vm"
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${RAZI_VM_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/razi-win32-vm}
suite=bookworm
# What the guest holds. A change here, or to guest-init.sh, rebuilds the image.
guest_packages=(linux-image-amd64 initramfs-tools kmod iproute2 procps python3 openssl
  ca-certificates wine wine32 wine64 libgnutls30:i386 fonts-wine)

log() { echo "win32-vm: $*" >&2; }

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

mirror() {
  local uri
  uri=$(grep -hsE '^URIs:|^deb ' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list \
    2>/dev/null | grep -E 'debian/?( |$)' | grep -v security | head -1 |
    sed -E 's/^URIs:[[:space:]]*//; s/^deb (\[[^]]*\] )?//; s/[[:space:]].*$//') || true
  echo "${uri:-http://deb.debian.org/debian}"
}

# The disk's stamp, and the ready image's (the disk's and the Wine prefix's).
stamp_disk() {
  { printf '%s\n' "$suite" "${guest_packages[@]}"; cat "$guest/guest-init.sh"; } |
    sha256sum | cut -c1-16
}
prefix_version=win32-1  # raise when the first boot changes
stamp() { echo "$(stamp_disk)-$prefix_version"; }

# build_image [--disk]: one builder at a time (a second one waits, then finds the image made).
build_image() {
  mkdir -p "$cache"
  exec 9>"$cache/lock"
  flock 9
  local want
  want=$(stamp)
  if [[ -f "$cache/image.raw" && "$(cat "$cache/stamp" 2>/dev/null)" == "$want" ]]; then
    exec 9>&-
    return 0
  fi
  local started=$SECONDS
  if [[ ! -f "$cache/image.raw" || "$(cat "$cache/stamp.disk" 2>/dev/null)" != "$(stamp_disk)" ]]; then
    make_disk
    stamp_disk >"$cache/stamp.disk"
  fi
  if [[ "${1:-}" == --disk ]]; then
    exec 9>&-
    return 0
  fi
  # The first boot makes the Wine prefix (wineboot takes minutes under emulation); it is kept
  # in the image, so every later run starts with it. A 32-bit prefix: in a 64-bit one, Wine 8
  # leaves syswow64 empty here and no 32-bit program finds kernel32.dll. Wine Mono and Gecko
  # are not installed (nothing here needs them, and the guest could not download them anyway).
  log "first boot: making the Wine prefix"
  if ! boot --persist "" 1800 "" "" 0 sh -c 'export WINEDLLOVERRIDES="mscoree,mshtml=";
      rm -rf "$WINEPREFIX" && wineboot -i && wineserver -w &&
      test -f "$WINEPREFIX/system.reg" && test -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" &&
      echo "the Wine prefix is ready"'; then
    log "the first boot failed"; exit 1
  fi
  echo "$want" >"$cache/stamp"
  log "image ready ($((SECONDS - started)) s)"
  exec 9>&-
}

# The disk image: Debian from debootstrap, the packages, the init; no Wine prefix yet.
make_disk() {
  for tool in debootstrap qemu-system-x86_64 mkfs.ext4; do
    command -v "$tool" >/dev/null || { log "$tool is missing (scripts/install-deps.sh --all)"; exit 1; }
  done
  local started=$SECONDS
  log "building the image in $cache (Debian $suite from $(mirror))"
  mkdir -p "$cache"
  local root="$cache/root"
  $sudo rm -rf "$root" "$cache/image.raw" "$cache/stamp" "$cache/stamp.disk"
  $sudo debootstrap --variant=minbase --arch=amd64 "$suite" "$root" "$(mirror)" \
    >"$cache/debootstrap.log" 2>&1 || { tail -20 "$cache/debootstrap.log"; exit 1; }
  log "debootstrap done ($((SECONDS - started)) s)"
  # A small initramfs: just what finds a virtio disk and the 9p shares.
  $sudo mkdir -p "$root/etc/initramfs-tools/conf.d"
  printf 'MODULES=list\nCOMPRESS=gzip\n' | $sudo tee "$root/etc/initramfs-tools/conf.d/razi-vm.conf" >/dev/null
  printf '%s\n' virtio_pci virtio_blk ext4 9p 9pnet_virtio virtio_net |
    $sudo tee "$root/etc/initramfs-tools/modules" >/dev/null
  printf 'APT::Install-Recommends "false";\n' |
    $sudo tee "$root/etc/apt/apt.conf.d/90razi-vm" >/dev/null
  $sudo mount --bind /proc "$root/proc"
  $sudo mount --bind /dev "$root/dev"
  local status=0
  $sudo chroot "$root" /bin/sh -c "dpkg --add-architecture i386 && apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ${guest_packages[*]} && apt-get clean" \
    >"$cache/packages.log" 2>&1 || status=$?
  $sudo umount "$root/dev" "$root/proc"
  if [[ $status -ne 0 ]]; then tail -20 "$cache/packages.log"; exit 1; fi
  log "packages installed ($((SECONDS - started)) s)"
  $sudo install -m 755 "$guest/guest-init.sh" "$root/sbin/razi-vm-init"
  $sudo rm -rf "$root/usr/share/doc" "$root/usr/share/man" "$root/var/cache/apt" \
    "$root/var/lib/apt/lists"
  $sudo cp "$root"/boot/vmlinuz-* "$cache/vmlinuz"
  $sudo cp "$root"/boot/initrd.img-* "$cache/initrd.img"
  $sudo chmod 644 "$cache/vmlinuz" "$cache/initrd.img"
  $sudo mkfs.ext4 -q -F -L razi-vm -d "$root" "$cache/image.raw" 6G
  $sudo chown "$(id -u):$(id -g)" "$cache/image.raw"
  $sudo rm -rf "$root"
  log "disk made ($((SECONDS - started)) s)"
}

# boot [--persist] WORKDIR TIMEOUT "FORWARD PORTS" "REACH PORTS" CONSOLE COMMAND...
boot() {
  local snapshot=(-snapshot)
  if [[ "$1" == --persist ]]; then snapshot=(); shift; fi
  local work=$1 limit=$2 forward=$3 reach=$4 console=$5
  shift 5
  local ctl
  ctl=$(mktemp -d)
  cp "$guest/run.sh" "$guest/relay.py" "$ctl/"
  printf 'WORK=%q\nFORWARD=%q\nREACH=%q\nCONSOLE=%q\n' "$work" "$forward" "$reach" "$console" \
    >"$ctl/env"
  printf '%q ' "$@" >"$ctl/command"
  echo >>"$ctl/command"
  local net=(-nic none) rules=() port
  for port in $forward; do rules+=("hostfwd=tcp:127.0.0.1:$port-10.0.2.15:$port"); done
  # A guestfwd to a chardev would carry one connection only; a command serves each anew.
  for port in $reach; do
    rules+=("guestfwd=tcp:10.0.2.100:$port-cmd:python3 $guest/connect.py 127.0.0.1 $port")
  done
  if [[ ${#rules[@]} -gt 0 ]]; then
    net=(-netdev "user,id=n0,restrict=on,$(IFS=,; echo "${rules[*]}")"
      -device virtio-net-pci,netdev=n0)
  fi
  local shares=(-virtfs "local,path=$ctl,mount_tag=ctl,security_model=none,id=ctl")
  if [[ -n "$work" ]]; then
    shares+=(-virtfs "local,path=$work,mount_tag=work,security_model=none,id=work")
  fi
  # Without --console the machine's console reads nothing; with it, it reads this standard input.
  if [[ "$console" != 1 ]]; then exec </dev/null; fi
  local status=0
  timeout "$limit" qemu-system-x86_64 -machine q35 -accel tcg,thread=multi \
    -cpu max,-smap -smp "${RAZI_VM_CPUS:-2}" -m "${RAZI_VM_MEMORY:-3072}" \
    -kernel "$cache/vmlinuz" -initrd "$cache/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 quiet loglevel=3 panic=-1 init=/sbin/razi-vm-init" \
    -drive "file=$cache/image.raw,format=raw,if=virtio,cache=unsafe" "${snapshot[@]}" \
    "${shares[@]}" "${net[@]}" -display none -monitor none -serial stdio -no-reboot |
    tee "$ctl/console" || status=$?
  if [[ ! -f "$ctl/rc" ]]; then
    if [[ $status -eq 124 ]]; then log "no exit code within $limit s; the console's last lines:"
    else log "the machine stopped without an exit code ($status); the console's last lines:"; fi
    tail -25 "$ctl/console" >&2
    rm -rf "$ctl"
    return 1
  fi
  local rc
  rc=$(cat "$ctl/rc")
  rm -rf "$ctl"
  return "$rc"
}

usage() { sed -n '2,25p' "$0"; exit 2; }

case "${1:-}" in
  image)
    case "${2:-}" in
      "") build_image;;
      --disk) build_image --disk;;
      *) usage;;
    esac
    ;;
  run)
    shift
    limit=1800 forward="" reach="" console=0
    while [[ $# -gt 0 && "$1" == --* ]]; do
      case "$1" in
        --timeout) limit=$2; shift 2;;
        --forward) forward="$forward $2"; shift 2;;
        --reach) reach="$reach $2"; shift 2;;
        --console) console=1; shift;;
        *) log "unknown option $1"; usage;;
      esac
    done
    [[ $# -ge 3 && "$2" == -- ]] || usage
    dir=$(cd "$1" && pwd)
    shift 2
    build_image
    status=0
    boot "$dir" "$limit" "$forward" "$reach" "$console" "$@" || status=$?
    exit $status
    ;;
  *)
    usage
    ;;
esac
