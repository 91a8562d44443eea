-- Written by tools/make-showcase-assets.py: the characters of font.png, left to right.
return 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:!'
