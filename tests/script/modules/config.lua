kr.config.short_name = "modulestest"
