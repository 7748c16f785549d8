#!/bin/sh
# One run in the virtual machine of scripts/win32-vm.sh (PID 1, started by guest-init.sh): what a
# program needs, the loopback and the forwarded ports, the shared folder, the command; then the
# command's exit code into the control share, and power off. /mnt/ctl/env sets WORK (the shared
# folder's path), FORWARD and REACH (ports) and CONSOLE (1: the command reads the console).
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
ip link set lo up
hostname razi-vm
printf '127.0.0.1 localhost razi-vm\n' >/etc/hosts
stty -F /dev/ttyS0 raw -echo -onlcr 2>/dev/null
. /mnt/ctl/env
if [ -n "$FORWARD$REACH" ]; then
  # qemu's side of 10.0.2.x: connections to 10.0.2.15:PORT come from this machine's
  # 127.0.0.1:PORT (FORWARD), and 10.0.2.100:PORT leads to its 127.0.0.1:PORT (REACH). The relays
  # make both appear on the guest's own 127.0.0.1, where the programs listen and connect.
  nic=$(ls /sys/class/net | grep -v '^lo$' | head -1)
  ip link set "$nic" up
  ip addr add 10.0.2.15/24 dev "$nic"
  for port in $FORWARD; do python3 /mnt/ctl/relay.py 10.0.2.15 "$port" 127.0.0.1 "$port" & done
  for port in $REACH; do python3 /mnt/ctl/relay.py 127.0.0.1 "$port" 10.0.2.100 "$port" & done
  # The command starts once every relay listens.
  for port in $FORWARD $REACH; do
    tries=0
    until ss -ltn | grep -q ":$port "; do
      tries=$((tries + 1)); [ $tries -gt 300 ] && break; sleep 0.1
    done
  done
fi
if [ -n "$WORK" ]; then
  mkdir -p "$WORK"
  # cache=loose: with cache=none or mmap, Wine gets zero-filled pages of mapped .exe files.
  mount -t 9p -o trans=virtio,version=9p2000.L,cache=loose,msize=512000 work "$WORK"
fi
export HOME=/root WINEPREFIX=/root/.wine WINEARCH=win32 WINEDEBUG=-all LANG=C.UTF-8
cd "${WORK:-/}"
# Input and output go through pipes: on a terminal Wine's console would draw the output with
# escape codes and read keys instead of lines.
# The console is copied into a pipe by a reader of its own, which never sees an end and is
# stopped when the command has ended.
if [ "$CONSOLE" = 1 ]; then input=/dev/ttyS0; else input=/dev/null; fi
mkfifo /tmp/console-input
cat "$input" >/tmp/console-input &
reader=$!
{ /bin/bash /mnt/ctl/command </tmp/console-input 2>&1; echo $? >/mnt/ctl/rc.tmp; } | cat >/dev/ttyS0
kill "$reader" 2>/dev/null
mv /mnt/ctl/rc.tmp /mnt/ctl/rc
cd /
sync
if [ -n "$WORK" ]; then umount "$WORK"; fi
umount /mnt/ctl
echo o >/proc/sysrq-trigger
sleep 10
