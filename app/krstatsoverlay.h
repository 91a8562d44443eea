// The profiler overlay's Lua (app/lib/krstats.lua), embedded at build time.
#pragma once

extern const char kr_stats_overlay_text[];
