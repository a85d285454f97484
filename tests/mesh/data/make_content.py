#!/usr/bin/env python3
"""Writes the small test meshes and textures of this folder, wherever it is run from."""
import math, os, struct, zlib

# Every file goes beside this script, never into the caller's folder.
os.chdir(os.path.dirname(os.path.abspath(__file__)))

def png(name, w, h, pixel):
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    alpha = len(pixel(0, 0)) == 4
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6 if alpha else 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
    open(name, 'wb').write(data)

# 8x8 checker, orange and white
png('checker.png', 8, 8, lambda x, y: (240, 140, 20) if (x // 2 + y // 2) % 2 else (250, 250, 250))
# cube-map faces: one flat colour per face
faces = [(255, 0, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (0, 0, 255), (255, 255, 0)]
for i, c in enumerate(faces):
    png('sky%02d.png' % i, 4, 4, lambda x, y, c=c: c)
# grey ramp (diffuse / specular maps), left dark, right bright
png('ramp.png', 8, 8, lambda x, y: (x * 32 + 16,) * 3)

def fmt(v):
    return ';'.join('%g' % c for c in v)

def cube_x():
    # 24 vertices (4 per face) so each face has its own normal and UVs.
    faces = [((0, 0, -1), (1, 0, 0), (0, 1, 0)), ((0, 0, 1), (-1, 0, 0), (0, 1, 0)),
             ((1, 0, 0), (0, 0, 1), (0, 1, 0)), ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, -1))]
    verts, normals, uvs, tris = [], [], [], []
    for n, u, v in faces:
        base = len(verts)
        for su, sv in ((-1, -1), (-1, 1), (1, 1), (1, -1)):
            verts.append(tuple(n[i] + su * u[i] + sv * v[i] for i in range(3)))
            normals.append(n)
            uvs.append(((su + 1) / 2, (1 - sv) / 2))
        tris += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    out = ['xof 0303txt 0032', '', 'Mesh Cube {', ' %d;' % len(verts)]
    out.append(',\n'.join(' %s;' % fmt(p) for p in verts) + ';')
    out.append(' %d;' % len(tris))
    out.append(',\n'.join(' 3;%d,%d,%d;' % t for t in tris) + ';')
    out += [' MeshNormals {', '  %d;' % len(normals), ',\n'.join('  %s;' % fmt(n) for n in normals) + ';',
            '  %d;' % len(tris), ',\n'.join('  3;%d,%d,%d;' % t for t in tris) + ';', ' }']
    out += [' MeshTextureCoords {', '  %d;' % len(uvs), ',\n'.join('  %s;' % fmt(t) for t in uvs) + ';', ' }']
    out += [' MeshMaterialList {', '  1;', '  %d;' % len(tris), '  ' + ',\n  '.join('0' for _ in tris) + ';',
            '  Material {', '   1.0;1.0;1.0;1.0;;', '   20.0;', '   0.0;0.0;0.0;;', '   0.0;0.0;0.0;;',
            '   TextureFilename { "checker.png"; }', '  }', ' }', '}']
    open('cube.x', 'w').write('\n'.join(out) + '\n')

def bar_x():
    # A slab from y=-1 to y=1 in two segments, 0.5 wide and 3 deep; bone
    # "Tip" at y=0 bends the upper half around Z over 30 frames.
    rings = [-1.0, 0.0, 1.0]
    corners = [(-0.25, -1.5), (0.25, -1.5), (0.25, 1.5), (-0.25, 1.5)]
    verts = [(x, y, z) for y in rings for (x, z) in corners]
    normals = [((1 if x > 0 else -1) * 0.3, 0, (1 if z > 0 else -1) * 0.954) for y in rings for (x, z) in corners]
    tris = []
    for r in range(2):
        for c in range(4):
            a, b = r * 4 + c, r * 4 + (c + 1) % 4
            tris += [(a, a + 4, b + 4), (a, b + 4, b)]
    tris += [(0, 1, 2), (0, 2, 3), (8, 10, 9), (8, 11, 10)]
    out = ['xof 0303txt 0032', '', 'Frame Root {',
           ' FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }',
           ' Frame Tip {', '  FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }', ' }',
           ' Mesh Bar {', '  %d;' % len(verts), ',\n'.join('  %s;' % fmt(p) for p in verts) + ';',
           '  %d;' % len(tris), ',\n'.join('  3;%d,%d,%d;' % t for t in tris) + ';',
           '  MeshNormals {', '   %d;' % len(normals), ',\n'.join('   %s;' % fmt(n) for n in normals) + ';',
           '   %d;' % len(tris), ',\n'.join('   3;%d,%d,%d;' % t for t in tris) + ';', '  }',
           '  MeshMaterialList {', '   1;', '   %d;' % len(tris), '   ' + ','.join('0' for _ in tris) + ';',
           '   Material {', '    0.9;0.7;0.2;1.0;;', '    20.0;', '    0.3;0.3;0.3;;', '    0.0;0.0;0.0;;', '   }', '  }',
           '  XSkinMeshHeader { 2; 2; 2; }',
           '  SkinWeights {', '   "Root";', '   8;', '   0,1,2,3,4,5,6,7;', '   1,1,1,1,0.5,0.5,0.5,0.5;',
           '   1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;', '  }',
           '  SkinWeights {', '   "Tip";', '   8;', '   4,5,6,7,8,9,10,11;', '   0.5,0.5,0.5,0.5,1,1,1,1;',
           '   1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;', '  }',
           ' }', '}', '', 'AnimationSet Bend {', ' Animation {', '  { Tip }', '  AnimationKey {', '   0;', '   3;']
    keys = []
    for frame, deg in ((0, 0), (15, 45), (30, 90)):
        h = math.radians(deg) / 2
        # .x rotation keys are quaternions w, x, y, z
        keys.append('   %d;4;%g,0,0,%g;;' % (frame, math.cos(h), -math.sin(h)))
    out.append(',\n'.join(keys) + ';')
    out += ['  }', ' }', '}']
    open('bar_skinned.x', 'w').write('\n'.join(out) + '\n')

def dds(name, w, h, pixel_format, levels):
    """A DDS file: pixel_format is (flags, fourcc, bits, r, g, b, a masks);
    levels are the bytes of each mip level, largest first."""
    flags_pf, fourcc, bits, masks = pixel_format[0], pixel_format[1], pixel_format[2], pixel_format[3:]
    compressed = bool(flags_pf & 0x4)
    flags = 0x1007 | (0x80000 if compressed else 0x8) | (0x20000 if len(levels) > 1 else 0)
    pitch = len(levels[0]) if compressed else w * bits // 8
    caps = 0x1000 | (0x400008 if len(levels) > 1 else 0)
    head = struct.pack('<4s7I44x', b'DDS ', 124, flags, h, w, pitch, 0, len(levels))
    head += struct.pack('<2I4s5I', 32, flags_pf, fourcc, bits, *masks)
    head += struct.pack('<4I4x', caps, 0, 0, 0)
    assert len(head) == 128
    open(name, 'wb').write(head + b''.join(levels))

def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)

def dxt1_level(w, h, block):
    return b''.join(block(bx, by) for by in range(max(1, h // 4)) for bx in range(max(1, w // 4)))

def dxt1_panel():
    # 16x16 with its mip chain. The top level is red and yellow stripes two
    # texels wide, swapped every block row; the smaller levels are plain
    # blue, so a reader that takes the wrong level shows it.
    red, yellow, blue = rgb565(255, 0, 0), rgb565(255, 255, 0), rgb565(0, 0, 255)
    def striped(bx, by):
        a, b = (red, yellow) if by % 2 == 0 else (yellow, red)
        return struct.pack('<HHI', a, b, 0x50505050)  # columns 0,1 -> c0; 2,3 -> c1
    levels = [dxt1_level(16, 16, striped)]
    for size in (8, 4, 2, 1):
        levels.append(dxt1_level(size, size, lambda bx, by: struct.pack('<HHI', blue, blue, 0)))
    dds('panel_dxt1.dds', 16, 16, (0x4, b'DXT1', 0, 0, 0, 0, 0), levels)

def rgb32_panel():
    # 8x8, 32 bits a texel without alpha (X8R8G8B8): green and white rows,
    # the unused byte zero as such files often leave it.
    rows = []
    for y in range(8):
        r, g, b = (0, 200, 0) if (y // 2) % 2 == 0 else (255, 255, 255)
        rows.append(bytes((b, g, r, 0)) * 8)
    dds('panel_rgb32.dds', 8, 8, (0x40, b'\0\0\0\0', 32, 0xFF0000, 0xFF00, 0xFF, 0), [b''.join(rows)])

def dds_panels_x():
    # Two squares side by side facing -Z, the left one textured with the
    # DXT1 map, the right one with the 32-bit map. A back wall facing away
    # gives the mesh depth, which the viewer takes as its size.
    verts, uvs = [], []
    for x0 in (-2, 0):
        for sx, sy in ((0, -1), (0, 1), (2, 1), (2, -1)):
            verts.append((x0 + sx, sy, 0))
            uvs.append((sx / 2, (1 - sy) / 2))
    for x, y in ((-2, -1), (-2, 1), (2, 1), (2, -1)):
        verts.append((x, y, 2.5))
        uvs.append((0, 0))
    tris = [(0, 1, 2), (0, 2, 3), (4, 5, 6), (4, 6, 7), (8, 10, 9), (8, 11, 10)]
    def material(texture):
        return ['  Material {', '   1.0;1.0;1.0;1.0;;', '   20.0;', '   0.0;0.0;0.0;;', '   0.0;0.0;0.0;;',
                '   TextureFilename { "%s"; }' % texture, '  }']
    out = ['xof 0303txt 0032', '', 'Mesh Panels {', ' %d;' % len(verts)]
    out.append(',\n'.join(' %s;' % fmt(p) for p in verts) + ';')
    out.append(' %d;' % len(tris))
    out.append(',\n'.join(' 3;%d,%d,%d;' % t for t in tris) + ';')
    out += [' MeshNormals {', '  2;', '  0;0;-1;,', '  0;0;1;;', '  %d;' % len(tris),
            ',\n'.join('  3;%d,%d,%d;' % ((t[0] >= 8,) * 3) for t in tris) + ';', ' }']
    out += [' MeshTextureCoords {', '  %d;' % len(uvs), ',\n'.join('  %s;' % fmt(t) for t in uvs) + ';', ' }']
    out += [' MeshMaterialList {', '  2;', '  %d;' % len(tris), '  0,0,1,1,0,0;']
    out += material('panel_dxt1.dds') + material('panel_rgb32.dds') + [' }', '}']
    open('dds_panels.x', 'w').write('\n'.join(out) + '\n')

cube_x()
bar_x()
dxt1_panel()
rgb32_panel()
dds_panels_x()
