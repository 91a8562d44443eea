-- One world unit per design pixel and per window pixel: the window is the
-- 960 x 640 design, the world runs from -480 to 480 and -320 to 320.
kr.config.short_name = "cullingtest"
kr.config.world_left = -480
kr.config.world_right = 480
kr.config.world_bottom = -320
kr.config.world_top = 320
