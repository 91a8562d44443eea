kr.config.short_name = "hostiletest"
