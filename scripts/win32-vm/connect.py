"""Joins its standard input and output to a TCP connection: the host side of a port the virtual
machine of scripts/win32-vm.sh reaches (qemu runs it once for each connection the guest makes).
  connect.py HOST PORT"""
import os
import socket
import sys
import threading

connection = socket.create_connection((sys.argv[1], int(sys.argv[2])))


def upstream():
    while True:
        data = os.read(0, 65536)
        if not data:
            break
        connection.sendall(data)
    try:
        connection.shutdown(socket.SHUT_WR)
    except OSError:
        pass


threading.Thread(target=upstream, daemon=True).start()
while True:
    data = connection.recv(65536)
    if not data:
        break
    os.write(1, data)
