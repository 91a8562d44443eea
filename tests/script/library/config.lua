-- Only the required key: everything else keeps its default.
kr.config.short_name = "librarytest"
