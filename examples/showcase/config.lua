kr.config.short_name = "karvelshowcase"
