#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs a test program's rows that need an uplink shaped by the kernel, as a real slow uplink is: in
# a network namespace of their own (user namespaces suffice, no privilege), loopback gets a real
# link's packet size, and traffic to the proxy's port leaves through a 250 kbit/s token bucket
# (htb). The sender's socket then fills and drains at the link's rate.
#   shaped-uplink.sh <test program> <gtest filter>
# Exit 77 (skipped) where no namespace or traffic shaping can be had.
set -eu
program=$1
filter=$2
port=47001
if ! unshare -rn true 2>/dev/null; then
  echo "shaped-uplink: no network namespace can be made here (unshare -rn): skipped"
  exit 77
fi
exec unshare -rn sh -c '
  port=$1 program=$2 filter=$3
  ip link set lo mtu 1500 up
  if ! { tc qdisc add dev lo root handle 1: htb default 20 r2q 1 &&
         tc class add dev lo parent 1: classid 1:10 htb rate 250kbit ceil 250kbit burst 4kb &&
         tc class add dev lo parent 1: classid 1:20 htb rate 10gbit quantum 60000 &&
         tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip dport "$port" 0xffff flowid 1:10; }; then
    echo "shaped-uplink: this kernel shapes no traffic (htb, u32): skipped"
    exit 77
  fi
  KELVO_SHAPED_UPLINK_PORT=$port exec "$program" --gtest_filter="$filter"
' shaped-uplink "$port" "$program" "$filter"
