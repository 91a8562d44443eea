kr.config.short_name = "referencetest"
