#!/usr/bin/env python3
"""Writes the example scenes' meshes and textures (scenes/) and their music
(music/, with sox and lame) and the example scripts' particle image
(scripts/spark.png). Run it from this folder. The scenes themselves
are the .txt files in scenes/, built with `vornscene build` (morph.txt is
written here too, its channels being long curves)."""
import math, os, struct, subprocess, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.join(HERE, 'scenes')
MUSIC = os.path.join(HERE, 'music')


def png(name, w, h, pixel):
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    open(os.path.join(SCENES, name), 'wb').write(data)


# Face normal, then the two directions across it, in the order that makes the
# outside the front for the engine.
FACES = {'-z': ((0, 0, -1), (1, 0, 0), (0, 1, 0)), '+z': ((0, 0, 1), (-1, 0, 0), (0, 1, 0)),
         '+x': ((1, 0, 0), (0, 0, 1), (0, 1, 0)), '-x': ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
         '+y': ((0, 1, 0), (1, 0, 0), (0, 0, 1)), '-y': ((0, -1, 0), (1, 0, 0), (0, 0, -1))}


def fmt(v):
    return ';'.join('%.6g' % c for c in v)


def box(name, half, centre, cells, uv_per_unit, texture, faces=FACES.keys(), inward=False, colour=(1, 1, 1)):
    """A box of half sizes `half` around `centre`, each face cut into a grid
    (vertex lighting needs the vertices), seen from outside or from inside."""
    verts, normals, uvs, tris = [], [], [], []
    for key in faces:
        n, u, v = FACES[key]
        # Cells along u and v follow the face's size, so squares stay square.
        size_u = 2 * sum(abs(u[i]) * half[i] for i in range(3))
        size_v = 2 * sum(abs(v[i]) * half[i] for i in range(3))
        nu = max(1, round(cells * size_u / max(size_u, size_v)))
        nv = max(1, round(cells * size_v / max(size_u, size_v)))
        base = len(verts)
        for j in range(nv + 1):
            for i in range(nu + 1):
                a, b = -1 + 2 * i / nu, -1 + 2 * j / nv
                verts.append(tuple(centre[k] + (n[k] + a * u[k] + b * v[k]) * half[k] for k in range(3)))
                normals.append(tuple(-c for c in n) if inward else n)
                uvs.append(((a + 1) / 2 * size_u * uv_per_unit, (1 - b) / 2 * size_v * uv_per_unit))
        for j in range(nv):
            for i in range(nu):
                c00 = base + j * (nu + 1) + i
                c01, c11, c10 = c00 + (nu + 1), c00 + (nu + 1) + 1, c00 + 1
                quad = [(c00, c01, c11), (c00, c11, c10)]
                tris += [(t[0], t[2], t[1]) for t in quad] if inward else quad
    out = ['xof 0303txt 0032', '', 'Mesh %s {' % name.split('.')[0], ' %d;' % len(verts)]
    out.append(',\n'.join(' %s;' % fmt(p) for p in verts) + ';')
    out.append(' %d;' % len(tris))
    out.append(',\n'.join(' 3;%d,%d,%d;' % t for t in tris) + ';')
    out += [' MeshNormals {', '  %d;' % len(normals), ',\n'.join('  %s;' % fmt(n) for n in normals) + ';',
            '  %d;' % len(tris), ',\n'.join('  3;%d,%d,%d;' % t for t in tris) + ';', ' }']
    out += [' MeshTextureCoords {', '  %d;' % len(uvs), ',\n'.join('  %s;' % fmt(t) for t in uvs) + ';', ' }']
    out += [' MeshMaterialList {', '  1;', '  %d;' % len(tris), '  ' + ',\n  '.join('0' for _ in tris) + ';',
            '  Material {', '   %s;1.0;;' % fmt(colour), '   20.0;', '   0.0;0.0;0.0;;', '   0.0;0.0;0.0;;']
    if texture:
        out.append('   TextureFilename { "%s"; }' % texture)
    out += ['  }', ' }', '}']
    open(os.path.join(SCENES, name), 'w').write('\n'.join(out) + '\n')


def textures():
    # Pale tiles with darker joints.
    png('tiles.png', 64, 64, lambda x, y: (150, 146, 140) if x % 32 < 2 or y % 32 < 2 else (226, 220, 210))
    # Planks: bands of brown with a seam between them and a little grain.
    png('crate.png', 64, 64, lambda x, y: (70, 44, 20) if y % 16 < 2 or x < 3 or x > 60 else
        (150 + (x * 7 + y * 3) % 23, 98 + (x * 5) % 17, 50))
    # Windows on a concrete wall.
    png('tower.png', 32, 32, lambda x, y: (40, 60, 90) if 6 <= x % 16 < 12 and 4 <= y % 16 < 12 else (170, 170, 165))
    # Grass in two greens.
    png('ground.png', 32, 32, lambda x, y: (60, 120, 50) if (x // 16 + y // 16) % 2 else (80, 150, 60))


def meshes():
    box('room.layer1.x', (5, 2, 5), (0, 2, 0), 12, 0.5, 'tiles.png', inward=True)
    box('crate.layer1.x', (0.5, 0.5, 0.5), (0, 0.5, 0), 4, 1.0, 'crate.png')
    box('pillar.layer1.x', (0.3, 1.5, 0.3), (0, 1.5, 0), 8, 1.0, None, faces=['-z', '+z', '+x', '-x', '+y'],
        colour=(0.85, 0.3, 0.2))
    box('ground.layer1.x', (40, 0.05, 40), (0, -0.05, 0), 24, 0.25, 'ground.png', faces=['+y'])
    box('tower.layer1.x', (1, 4, 1), (0, 4, 0), 8, 0.5, 'tower.png')
    blob('blob.layer1.x', 24, 36)


def blob(name, rings, segments):
    """A sphere of radius 1 whose morphs squash it and raise spikes on it."""
    verts, tris = [], []
    for j in range(rings + 1):
        t = math.pi * j / rings
        for i in range(segments + 1):
            p = 2 * math.pi * i / segments
            verts.append((math.sin(t) * math.cos(p), math.cos(t), math.sin(t) * math.sin(p)))
    for j in range(rings):
        for i in range(segments):
            a = j * (segments + 1) + i
            b, c, d = a + segments + 1, a + segments + 2, a + 1
            tris += [(a, d, c), (a, c, b)]
    out = ['xof 0303txt 0032', '', 'Mesh %s {' % name.split('.')[0], ' %d;' % len(verts)]
    out.append(',\n'.join(' %s;' % fmt(p) for p in verts) + ';')
    out.append(' %d;' % len(tris))
    out.append(',\n'.join(' 3;%d,%d,%d;' % t for t in tris) + ';')
    out += [' MeshNormals {', '  %d;' % len(verts), ',\n'.join('  %s;' % fmt(n) for n in verts) + ';',
            '  %d;' % len(tris), ',\n'.join('  3;%d,%d,%d;' % t for t in tris) + ';', ' }']
    out += [' MeshMaterialList {', '  1;', '  %d;' % len(tris), '  ' + ',\n  '.join('0' for _ in tris) + ';',
            '  Material {', '   0.9;0.75;0.35;1.0;;', '   30.0;', '   0.5;0.5;0.5;;', '   0.0;0.0;0.0;;', '  }', ' }', '}']
    open(os.path.join(SCENES, name), 'w').write('\n'.join(out) + '\n')

    def chunk(tag, payload):
        return tag + struct.pack('>I', len(payload)) + payload

    def morph(morph_name, moves):
        indices = sorted(moves)
        name_bytes = morph_name.encode() + b'\0'
        name_bytes += b'\0' * (len(name_bytes) % 2)
        mmap = struct.pack('>I', len(indices)) + b''.join(struct.pack('>I', i) for i in indices)
        mmap += b''.join(struct.pack('>3f', *moves[i]) for i in indices)
        mmap += b''.join(struct.pack('>3f', 0, 0, 0) for _ in indices)
        return chunk(b'VMOR', chunk(b'NAME', name_bytes) + chunk(b'MMAP', mmap))

    squash = {i: (0.35 * v[0], -0.45 * v[1], 0.35 * v[2]) for i, v in enumerate(verts)}
    spikes = {i: tuple(0.6 * c for c in v) for i, v in enumerate(verts)
              if (i // (segments + 1)) % 3 == 1 and (i % (segments + 1)) % 3 == 0}
    form = b'XMOR' + struct.pack('>II', 2, len(verts)) + morph('Squash', squash) + morph('Spikes', spikes)
    open(os.path.join(SCENES, name.replace('.x', '.xmorph')), 'wb').write(chunk(b'FORM', form))


def morph_scene():
    """Two blobs whose morph mixers follow their own curves for 4 s."""
    frames = 121

    def curve(name, f):
        values = ['%.5g' % f(k) for k in range(frames)]
        rows = ['      ' + ' '.join(values[k:k + 10]) for k in range(0, frames, 10)]
        return '    CHAN { NAME "%s" TYPE 2 VALS { VDAT %d :\n%s } }\n' % (name, frames, '\n'.join(rows))

    def constant(name, v):
        return '    CHAN { NAME "%s" TYPE 2 VALS { VRUN %d %g } }\n' % (name, frames, v)

    def place(item, x, y, z, h=0.0, p=0.0):
        return ('CGRP { NAME "Vorn.World:%s"\n' % item + constant('Position.X', x) + constant('Position.Y', y)
                + constant('Position.Z', z) + constant('Rotation.H', h) + constant('Rotation.P', p)
                + constant('Rotation.B', 0) + ''.join(constant('Scale.' + a, 1) for a in 'XYZ') + '}\n')

    wave = lambda k, phase: 0.5 - 0.5 * math.cos(2 * math.pi * k / (frames - 1) + phase)
    text = ['# Two blobs made from one mesh, each blending its own morphs from the',
            '# scene\'s morph mixer channels. 4 s at 30 fps. Written by make_examples.py.',
            'FORM VORN',
            'SCEN { NAME "morph.lws" FNAM "morph.lws"',
            '  PRPS { PROP int "frameStart" 0 PROP int "frameEnd" %d PROP float "framesPerSecond" 30 }' % (frames - 1),
            '  CHAN { NAME "renderCamera" TYPE 2 VALS { VRUN %d 0 } }' % frames, '}',
            'BKDR { PRPS { PROP vec "zenith" 0.08 0.1 0.16 } }']
    for obj in ('Left', 'Right'):
        text.append('OBJE { NAME "%s" FNAM "blob.lwo" PRPS { PROP int "numPoints" 100 PROP int "numPolygons" 100 }'
                    ' MMIX { PRPS { PROP string "squash" "Squash" PROP string "spikes" "Shape.Spikes" } } }' % obj)
    text.append('LIGH { NAME "Sun" PRPS { PROP int "type" 0 PROP vec "rawColor" 1 0.95 0.85 PROP float "intensity" 1'
                ' PROP vec "ambient" 0.15 0.15 0.2 } }')
    text.append('CAME { NAME "Camera" PRPS { PROP float2 "fovAngles" 1.0471976 0.8148 } }')
    # Surfaces belong to the mesh file: both blobs wear these.
    text.append('SOBJ { NAME "Left" FNAM "blob.lwo" SURF { NAME "Skin" PRPS { PROP vec "BaseColor" 0.9 0.7 0.3'
                ' PROP float "Diffuse" 1 PROP float "Specularity" 0.4 PROP float "Glossiness" 0.5 } } }')
    body = ''.join([place('Left', -1.3, 0, 0), place('Right', 1.3, 0, 0), place('Sun', 0, 0, 0, -0.6, 0.7),
                    place('Camera', 0, 0.6, -5.5, 0, 0.1)])
    body += 'CGRP { NAME "Left"\n' + curve('Squash', lambda k: wave(k, 0)) + '  CGRP { NAME "Shape"\n' + \
        curve('Spikes', lambda k: wave(k, math.pi)) + '  }\n}\n'
    body += 'CGRP { NAME "Right"\n' + curve('Squash', lambda k: wave(2 * k, math.pi)) + '  CGRP { NAME "Shape"\n' + \
        curve('Spikes', lambda k: wave(2 * k, 0)) + '  }\n}\n'
    open(os.path.join(SCENES, 'morph.txt'), 'w').write('\n'.join(text) + '\n' + body)


def spark():
    # The particle image of the example scripts: a soft white dot, its alpha
    # falling off with the square of the distance from the centre.
    def pixel(x, y):
        c = int(255 * max(0.0, 1.0 - ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5 / 15.5) ** 2)
        return (c, c, c, c)
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(32)) for y in range(32))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 32, 32, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    open(os.path.join(HERE, 'scripts', 'spark.png'), 'wb').write(data)


def music():
    # Ten seconds of our own: a slow chord with a pulse, as MP3.
    os.makedirs(MUSIC, exist_ok=True)
    wav = os.path.join(MUSIC, 'flight.wav')
    subprocess.run(['sox', '-n', '-r', '44100', '-c', '2', wav, 'synth', '10',
                    'sine', '220', 'sine', '277.18', 'sine', '329.63', 'tremolo', '2', '60',
                    'fade', '0.5', '10', '1', 'gain', '-6'], check=True)
    subprocess.run(['lame', '--quiet', '-b', '64', wav, os.path.join(MUSIC, 'flight.mp3')], check=True)
    os.remove(wav)


if __name__ == '__main__':
    textures()
    meshes()
    spark()
    morph_scene()
    if '--no-music' not in __import__('sys').argv:
        music()
