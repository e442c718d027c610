#!/usr/bin/env bash
# The 32-bit Windows build, as 50-windows.sh does the 64-bit one, under
# 32-bit wine.
set -euo pipefail
ZARN_WINDOWS_ARCH=x86 exec bash "$(dirname "$0")/50-windows.sh"
