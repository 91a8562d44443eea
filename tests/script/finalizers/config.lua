kr.config.short_name = "finalizertest"
