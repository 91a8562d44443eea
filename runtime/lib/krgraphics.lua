-- Drawing helpers.

function kr.DoInNewMatrix(f)
  kr.PushMatrix()
  f()
  kr.PopMatrix()
end
