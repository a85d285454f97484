#!/usr/bin/env python3
"""Writes the example scenes' meshes and textures (scenes/) and their music
(music/, with sox and lame) and the example scripts' particle image
(scripts/spark.png). Run it from this folder. The scenes themselves
are the .txt files in scenes/, built with `vornscene build`."""
import os, struct, subprocess, zlib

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
    if '--no-music' not in __import__('sys').argv:
        music()
