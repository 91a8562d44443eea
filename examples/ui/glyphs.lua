-- Written by tools/make-ui-assets.py: the characters of font.png, left to right.
return 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:!'
