-- Numeric constants and trigonometry in degrees.

kr.frames_per_sec = 60
kr.secs_per_frame = 1 / 60
kr.radians_per_degree = math.pi / 180
kr.degrees_per_radian = 180 / math.pi

local math_sin, math_cos, math_tan = math.sin, math.cos, math.tan
local radians_per_degree = kr.radians_per_degree

function sin(x) return math_sin(x * radians_per_degree) end
function cos(x) return math_cos(x * radians_per_degree) end
function tan(x) return math_tan(x * radians_per_degree) end
