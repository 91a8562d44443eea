kr.config.short_name = "e2escene"
