#!/bin/sh
# The init of the virtual machine of scripts/win32-vm.sh, baked into its image: it mounts the
# control share and hands over to the run's own script there (run.sh), so how a run goes can
# change without a new image.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc 2>/dev/null
mount -t sysfs sys /sys 2>/dev/null
mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /mnt/ctl
mount -t 9p -o trans=virtio,version=9p2000.L ctl /mnt/ctl
exec /bin/sh /mnt/ctl/run.sh
