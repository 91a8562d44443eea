-- One world unit per window pixel: the 960 x 640 window shows x -480..480
-- and y -320..320.
kr.config.short_name = "e2eparticles"
kr.config.world_left = -480
kr.config.world_right = 480
kr.config.world_bottom = -320
kr.config.world_top = 320
