#!/usr/bin/env python3
"""Writes the small test meshes and textures of this folder (run it here)."""
import math, struct, zlib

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

cube_x()
bar_x()
