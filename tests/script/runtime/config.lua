kr.config.short_name = "runtimetest"
config_ran = true
