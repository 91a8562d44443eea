-- Written by tools/make-arcade-assets.py: the characters of font.png, left to right.
return 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:!'
