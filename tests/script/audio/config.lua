kr.config.short_name = "audiotest"
