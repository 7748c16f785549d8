# Sourced by the scripts that run 32-bit Windows programs under Wine.
# A 32-bit x86 Linux program of a few bytes that only exits: where it cannot start, the kernel
# runs no 32-bit programs and neither can Wine. Under a qemu-i386 user-mode emulator registered
# with binfmt it starts, but multi-threaded Windows programs crash at random there, so such a
# machine counts as one without 32-bit programs.
runs_32bit() {
  local entry
  for entry in /proc/sys/fs/binfmt_misc/*; do
    [[ -f "$entry" ]] || continue
    if grep -qx enabled "$entry" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$entry" 2>/dev/null; then
      return 1
    fi
  done
  local probe status=0
  probe=$(mktemp)
  printf '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return $status
}
