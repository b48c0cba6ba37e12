#!/usr/bin/python3
"""Writes the seed images of fuzz_raster, one small file per decoder path worth reaching.

Run by hand with Debian's python3 and python3-pil; the build never runs it."""
import struct

from PIL import Image


def save(name, image, **options):
    with open(name, "wb") as f:
        image.save(f, **options)


def gradient(mode, size):
    image = Image.new(mode, size)
    image.putdata([tuple((x * 40 + y * 20 + c * 60) % 256 for c in range(len(mode))) if len(mode) > 1
                   else (x * 40 + y * 20) % 256 for y in range(size[1]) for x in range(size[0])])
    return image


def exif_orientation(value):
    tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 3)
    tiff += struct.pack(">HHI", 274, 3, 1) + struct.pack(">HH", value, 0)
    tiff += struct.pack(">HHII", 282, 5, 1, 8 + 2 + 36 + 4)
    tiff += struct.pack(">HHII", 283, 5, 1, 8 + 2 + 36 + 4 + 8)
    tiff += struct.pack(">I", 0) + struct.pack(">II", 300, 1) + struct.pack(">II", 72, 1)
    return b"Exif\x00\x00" + tiff


save("rgba_phys.png", gradient("RGBA", (3, 2)).convert("RGBA"), format="PNG", dpi=(72.009, 72.009))
save("palette_interlaced.png", gradient("RGB", (5, 3)).convert("P"), format="PNG", interlace=1)
save("grey.png", gradient("L", (4, 4)), format="PNG")
save("exif.jpg", gradient("RGB", (6, 4)), format="JPEG", quality=90, exif=exif_orientation(6))
save("progressive.jpg", gradient("L", (9, 7)), format="JPEG", progressive=True, dpi=(118, 120))
frames = [gradient("RGB", (4, 3)).convert("P"), gradient("RGB", (4, 3)).rotate(180).convert("P")]
frames[0].save("animated.gif", format="GIF", save_all=True, append_images=frames[1:], transparency=0, loop=0)
save("lossless.webp", gradient("RGBA", (3, 3)), format="WEBP", lossless=True)
save("lossy.webp", gradient("RGB", (5, 5)), format="WEBP", quality=80, icc_profile=b"\x00" * 16)
