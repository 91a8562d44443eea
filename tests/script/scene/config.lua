kr.config.short_name = "scenetest"
