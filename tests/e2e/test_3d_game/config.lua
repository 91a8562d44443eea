kr.config.short_name = "e2e3d"
