-- Beacon: one world unit per design pixel, (0, 0) in the middle.
kr.config.short_name = "karvelbeacon"
kr.config.title = "Beacon"
kr.config.design_width, kr.config.design_height = 960, 640
kr.config.world_left, kr.config.world_right = -480, 480
kr.config.world_bottom, kr.config.world_top = -320, 320
