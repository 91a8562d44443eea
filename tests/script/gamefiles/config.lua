kr.config.short_name = "gamefilestest"
