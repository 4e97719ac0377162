#!/bin/sh
# Runs a compile through ccache: `ccache-launcher.sh CCACHE COMPILER ARGS...`.
# Units built over a precompiled header are cached only when ccache may take the header's macros and time stamps as
# they are (its sloppiness). The precompiled header itself is cached per build folder: it holds the absolute paths
# of the headers it was made from, and one made in another clone would have GCC read this clone's copies of those
# headers again as other files (their #pragma once no longer holds), so it is never shared between folders. It is
# looked up by the headers' own bytes (ccache's depend mode), never by their preprocessed text: GCC keeps in it a
# checksum of each #pragma once header, and a header edited only in its comments preprocesses to the same text, so
# the old header would come back and GCC would read the edited file again as another one (redefinitions).
ccache="$1"
shift
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
for arg; do
  case "$arg" in
    c++-header | c-header)
      unset CCACHE_NOHASHDIR
      export CCACHE_HASHDIR=1 CCACHE_DEPEND=1
      break
      ;;
  esac
done
exec "$ccache" "$@"
