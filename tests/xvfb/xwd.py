# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads an `xwd -root` screenshot: size, whether a pixel is lit (not black), its colour."""
import struct


class Screenshot:
    def __init__(self, path):
        data = open(path, 'rb').read()
        header_size = struct.unpack('>I', data[:4])[0]
        f = struct.unpack('>25I', data[:100])
        self.width, self.height = f[4], f[5]
        self._order = 'big' if f[7] else 'little'
        self._step = f[11] // 8
        self._line = f[12]
        self._rgb = f[14] | f[15] | f[16]  # the colour masks; the rest of a pixel is padding
        self._masks = f[14:17]
        self._pixels = data[header_size + f[19] * 12:]

    def lit(self, x, y):
        o = y * self._line + x * self._step
        return int.from_bytes(self._pixels[o:o + self._step], self._order) & self._rgb != 0

    def rgb(self, x, y):
        """The pixel's colour as 'rrggbb', from the file's colour masks."""
        o = y * self._line + x * self._step
        v = int.from_bytes(self._pixels[o:o + self._step], self._order)
        out = ''
        for m in self._masks:
            shift = (m & -m).bit_length() - 1
            out += '%02x' % (((v & m) >> shift) * 255 // (m >> shift))
        return out
