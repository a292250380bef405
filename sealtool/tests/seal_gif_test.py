"""scripts/seal_gif.py against giflib: gif2rgb decodes what it writes to the
very pixels it drew, also for images large enough to fill the LZW table
(clear codes) and for noise, which compresses worst."""
import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts"))
import seal_gif  # noqa: E402


def decode_last_frame(data):
    """The screen after every frame, as giflib's gif2rgb renders it."""
    with tempfile.TemporaryDirectory() as folder:
        gif, rgb = os.path.join(folder, "in.gif"), os.path.join(folder, "out.rgb")
        with open(gif, "wb") as f:
            f.write(data)
        subprocess.run(["gif2rgb", "-1", "-o", rgb, gif], check=True, capture_output=True)
        with open(rgb, "rb") as f:
            return f.read()


def rgb_of(indices):
    return b"".join(bytes(seal_gif.PALETTE[i]) for i in indices)


def single_frame(width, height, indices):
    return (b"GIF89a" + bytes([width & 255, width >> 8, height & 255, height >> 8, 0x81, 0, 0]) +
            b"".join(bytes(c) for c in seal_gif.PALETTE) + b"\x2c" +
            bytes([0, 0, 0, 0, width & 255, width >> 8, height & 255, height >> 8, 0]) + b"\x02" +
            seal_gif.sub_blocks(seal_gif.lzw(indices, 2)) + b"\x3b")


class SealGifTest(unittest.TestCase):
    def test_seal_decodes_to_its_drawing(self):
        for size in (48, 128):
            with self.subTest(size=size):
                data = seal_gif.seal_gif(size)
                last = seal_gif.draw(size, seal_gif.FRAMES - 1)
                self.assertEqual(decode_last_frame(data), rgb_of(last))

    def test_demo_seal_fits_a_sample(self):
        data = seal_gif.seal_gif(48)
        self.assertLessEqual(len(data), 12288)
        self.assertEqual(data[:6], b"GIF89a")

    def test_noise_and_uniform_images(self):
        rng = random.Random(7)
        cases = {
            "noise": [rng.randrange(4) for _ in range(200 * 200)],
            "uniform": [1] * (200 * 200),
            "one pixel": [3],
        }
        for name, pixels in cases.items():
            with self.subTest(name):
                side = int(len(pixels) ** 0.5)
                self.assertEqual(decode_last_frame(single_frame(side, side, pixels)),
                                 rgb_of(pixels))


if __name__ == "__main__":
    unittest.main()
