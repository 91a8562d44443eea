-- The sprite benchmark: as fast as the window allows, no vertical sync.
kr.config.short_name = "karvelbench"
kr.config.vsync = false
