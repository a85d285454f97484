#!/usr/bin/env python3
"""Writes the example demo's meshes (.x) and scene texts (scenes/*.txt), then
builds the scenes with vornscene when its path is given:

    python3 make_demo.py [path/to/vornscene]

Four parts over 46 seconds of music at 120 beats per minute (a bar is two
seconds): an orbit of cubes round a torus, a flight through a tunnel of
rings with a spinning star riding along, a field of pillars in a wave, and
a spiral of spheres round a fountain of sparks that blooms out to the end."""
import math, os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.join(HERE, 'scenes')
FPS = 30
TAU = 2 * math.pi

# ---------------------------------------------------------------- meshes

def fmt(v):
    return ';'.join('%.5f' % c for c in v)

def write_x(name, verts, normals, tris, colour, emissive=(0, 0, 0)):
    out = ['xof 0303txt 0032', '', 'Mesh %s {' % name.split('.')[0].replace('-', '_'), ' %d;' % len(verts)]
    out.append(',\n'.join(' %s;' % fmt(p) for p in verts) + ';')
    out.append(' %d;' % len(tris))
    out.append(',\n'.join(' 3;%d,%d,%d;' % t for t in tris) + ';')
    out += [' MeshNormals {', '  %d;' % len(normals), ',\n'.join('  %s;' % fmt(n) for n in normals) + ';',
            '  %d;' % len(tris), ',\n'.join('  3;%d,%d,%d;' % t for t in tris) + ';', ' }']
    out += [' MeshMaterialList {', '  1;', '  %d;' % len(tris), '  ' + ','.join('0' for _ in tris) + ';',
            '  Material {', '   %.3f;%.3f;%.3f;1.0;;' % colour, '   40.0;', '   0.6;0.6;0.6;;',
            '   %.3f;%.3f;%.3f;;' % emissive, '  }', ' }', '}']
    with open(os.path.join(SCENES, name), 'w') as f:
        f.write('\n'.join(out) + '\n')
    return len(verts), len(tris)

def torus(major, minor, nu, nv):
    verts, normals, tris = [], [], []
    for i in range(nu):
        u = TAU * i / nu
        for j in range(nv):
            v = TAU * j / nv
            n = (math.cos(v) * math.cos(u), math.sin(v), math.cos(v) * math.sin(u))
            c = (major * math.cos(u), 0, major * math.sin(u))
            verts.append(tuple(c[k] + minor * n[k] for k in range(3)))
            normals.append(n)
    for i in range(nu):
        for j in range(nv):
            a = i * nv + j
            b = ((i + 1) % nu) * nv + j
            c = ((i + 1) % nu) * nv + (j + 1) % nv
            d = i * nv + (j + 1) % nv
            tris += [(a, c, b), (a, d, c)]
    return verts, normals, tris

def sphere(r, nu, nv):
    verts, normals, tris = [], [], []
    for j in range(nv + 1):
        v = math.pi * j / nv
        for i in range(nu + 1):
            u = TAU * i / nu
            n = (math.sin(v) * math.cos(u), math.cos(v), math.sin(v) * math.sin(u))
            verts.append(tuple(r * c for c in n))
            normals.append(n)
    for j in range(nv):
        for i in range(nu):
            a = j * (nu + 1) + i
            b = a + nu + 1
            tris += [(a, a + 1, b + 1), (a, b + 1, b)]
    return verts, normals, tris

def box(x0, y0, z0, x1, y1, z1):
    faces = [((0, 0, -1), [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)]),
             ((0, 0, 1), [(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)]),
             ((1, 0, 0), [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)]),
             ((-1, 0, 0), [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)]),
             ((0, 1, 0), [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)]),
             ((0, -1, 0), [(x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1)])]
    verts, normals, tris = [], [], []
    for n, quad in faces:
        base = len(verts)
        verts += quad
        normals += [n] * 4
        tris += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return verts, normals, tris

def star():
    # Six spikes along the axes, each a flat-shaded four-sided pyramid.
    verts, normals, tris = [], [], []
    for axis in range(3):
        for sign in (1, -1):
            tip = [0, 0, 0]
            tip[axis] = 2.2 * sign
            a1, a2 = (axis + 1) % 3, (axis + 2) % 3
            ring = []
            for k in range(4):
                p = [0, 0, 0]
                p[a1] = 0.45 * math.cos(k * TAU / 4)
                p[a2] = 0.45 * math.sin(k * TAU / 4)
                ring.append(p)
            for k in range(4):
                a, b = ring[k], ring[(k + 1) % 4]
                e1 = [b[i] - a[i] for i in range(3)]
                e2 = [tip[i] - a[i] for i in range(3)]
                n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
                if sum(n[i] * tip[i] for i in range(3)) < 0:
                    n = [-c for c in n]
                    a, b = b, a
                ln = math.sqrt(sum(c * c for c in n))
                n = tuple(c / ln for c in n)
                base = len(verts)
                verts += [tuple(a), tuple(tip), tuple(b)]
                normals += [n] * 3
                tris.append((base, base + 1, base + 2))
    return verts, normals, tris

# Each mesh file is one LightWave object "<name>.lwo" whose layer 1 is
# "<name>.layer1.x"; its one surface gets the colour here.
MESHES = {}

def mesh(name, geometry, colour, lum=0.0, spec=0.5, gloss=0.4):
    v, n, t = geometry
    counts = write_x(name + '.layer1.x', v, n, t, colour, tuple(c * lum for c in colour))
    MESHES[name] = (counts, colour, lum, spec, gloss)

# ---------------------------------------------------------------- scenes

def chan(name, samples):
    first = samples[0]
    if all(abs(s - first) < 1e-7 for s in samples):
        return 'CHAN { NAME "%s" TYPE 2 VALS { VRUN %d %.6g } }\n' % (name, len(samples), first)
    return 'CHAN { NAME "%s" TYPE 2 VALS { VDAT %d : %s } }\n' % (
        name, len(samples), ' '.join('%.5g' % s for s in samples))

def look_at(eye, target):
    dx, dy, dz = (target[i] - eye[i] for i in range(3))
    heading = math.atan2(dx, dz)
    pitch = math.atan2(-dy, math.sqrt(dx * dx + dz * dz))
    return heading, pitch

class Scene:
    def __init__(self, name, seconds, audio_start=None, backdrop=(0, 0, 0), ambient=(0.08, 0.08, 0.1)):
        self.name = name
        self.frames = int(seconds * FPS) + 1
        self.audio_start = audio_start
        self.backdrop = backdrop
        self.ambient = ambient
        self.objects, self.lights, self.emitters, self.groups = [], [], [], []
        self.camera = None
        self.files = []
        # Post-processing: glow (intensity, radius), depth of field (focal
        # distance, f-stop), "CH_" render settings as PROP text, gamma.
        self.glow = None
        self.dof = None
        self.render = ''
        self.gamma = False

    def times(self):
        return [f / FPS for f in range(self.frames)]

    def motion(self, name, fn):
        """fn(t) -> (pos, (h, p, b), scale)"""
        cols = [[] for _ in range(9)]
        for t in self.times():
            pos, rot, scale = fn(t)
            for i, v in enumerate(list(pos) + list(rot) + list(scale)):
                cols[i].append(v)
        names = ['Position.X', 'Position.Y', 'Position.Z', 'Rotation.H', 'Rotation.P', 'Rotation.B',
                 'Scale.X', 'Scale.Y', 'Scale.Z']
        self.groups.append('CGRP { NAME "Vorn.World:%s"\n%s}\n' % (
            name, ''.join(chan(n, c) for n, c in zip(names, cols))))

    def add_object(self, mesh_name, item, fn, shadows=2):
        counts = MESHES[mesh_name][0]
        self.objects.append('OBJE { NAME "%s" FNAM "%s.lwo" PRPS { PROP int "numPoints" %d '
                            'PROP int "numPolygons" %d PROP int "shadowOpts" %d PROP int "flags" 0 } }\n'
                            % (item, mesh_name, counts[0], counts[1], shadows))
        if mesh_name not in self.files:
            self.files.append(mesh_name)
        self.motion(item, fn)

    def add_light(self, item, kind, colour, intensity, fn, colour_fn=None, rng=20.0, shadow=0):
        self.lights.append('LIGH { NAME "%s" PRPS { PROP vec "ambient" %g %g %g PROP int "type" %d '
                           'PROP int "shadowType" %d PROP float2 "coneAngles" 0.6 0.2 PROP int "flags" 0 '
                           'PROP float "range" %g PROP int "falloff" 1 PROP vec "rawColor" %g %g %g '
                           'PROP float "intensity" %g PROP vec "shadowColor" 0 0 0 PROP int "shadMapSize" 1024 '
                           'PROP float "shadMapFuzz" 1 } }\n'
                           % ((item,) + self.ambient + (kind, shadow, rng) + colour + (intensity,)))
        self.motion(item, fn)
        if colour_fn:
            cols = [[], [], []]
            for t in self.times():
                c = colour_fn(t)
                for i in range(3):
                    cols[i].append(c[i])
            self.groups.append('CGRP { NAME "%s"\n%s}\n' % (
                item, ''.join(chan('Color.' + k, c) for k, c in zip('RGB', cols))))

    def add_fountain(self, item, fn, colour_keys, rate=600, speed=12.0, life_frames=60, size=0.12):
        """A sphere nozzle throwing particles up into gravity; colour_keys are
        (age in seconds, (r, g, b, a)) of the colour gradient."""
        keys = ' '.join('%g %g %g %g %g' % ((age,) + c) for age, c in colour_keys)
        self.emitters.append(
            'FXEM { NAME "%s" PRPS { PROP int "FxEmitterType" 0 PROP int "Nozzle" 1 '
            'PROP vec "GeneratorSize" 0.6 0.6 0.6 PROP int "ParticleLimit" 0 PROP vec "Velocity" 0 1 0 '
            'PROP float "VelocityP" %g PROP float "ParentMotion" 0 PROP vec "Gravity" 0 -9.8 0 '
            'PROP float "BirthRate" %g PROP float2 "LifeTime" %d %d PROP float "Explosion" 0 '
            'PROP float2 "Weight" 1 0 PROP float2 "Resistance" 0.1 0 PROP float "Vibration" 1.8 '
            'PROP float "HyperVoxelParticleSize" %g PROP string "HyperVoxelImage" "VeDefaultParticle.png" '
            'PROP int "HV.HVClipAlpha" 2 PROP vec "HV.VColor" 1 1 1 PROP int "HV.numGrads" 1 '
            'PROP int "HV.Grad.0.Channel" 1 PROP string "HV.Grad.0.ParamName" "Particle Age" '
            'PROP int "HV.Grad.0.nKeys" %d PROP string "HV.Grad.0.KeyFloats" "%s" } }\n'
            % (item, speed, rate, life_frames, life_frames // 4, size, len(colour_keys), keys))
        self.motion(item, fn)

    def set_camera(self, fn, zoom=2.0):
        self.camera = zoom
        self.motion('Camera', fn)

    def text(self):
        audio = ''
        if self.audio_start is not None:
            audio = ('PROP string "loadAudio" "C:\\\\demo\\\\music\\\\vorn-demo.wav" '
                     'PROP float "audioStartTime" %g' % self.audio_start)
        out = ['FORM VORN\n',
               'SCEN { NAME "%s.lws" FNAM "%s.lws"\n PRPS { PROP int "frameStart" 0 PROP int "frameEnd" %d '
               'PROP float "framesPerSecond" %d %s }\n CHAN { NAME "renderCamera" TYPE 2 VALS { VRUN %d 0 } } }\n'
               % (self.name, self.name, self.frames - 1, FPS, audio, self.frames),
               'BKDR { PRPS { PROP int "type" 0 PROP vec "zenith" %g %g %g PROP vec "sky" %g %g %g } }\n'
               % (self.backdrop + self.backdrop)]
        if self.gamma:
            # Colours authored in sRGB, lit in linear light, shown with gamma.
            out.append('CLSP { PRPS { PROP int "ColorSpaceViewer" 1 PROP int "ColorSpaceSurfaceColor" 1 '
                       'PROP int "ColorSpaceLightColor" 1 } }\n')
        if self.glow or self.render:
            glow = ''
            if self.glow:
                glow = ('PRPS { PROP int "GlowEffect" 1 PROP float "GlowIntensity" %g PROP float "GlowRadius" %g } '
                        % self.glow)
            out.append('PROC { %sIMFL { NAME "VornRenderSettings" PRPS { %s } } }\n' % (glow, self.render))
        out += self.objects
        out += self.lights
        out += self.emitters
        fov = 2 * math.atan(1 / self.camera)
        dof = ''
        flags = 0
        if self.dof:
            flags = 8
            dof = 'PROP float "focalDistance" %g PROP float "fStop" %g ' % self.dof
        out.append('CAME { NAME "Camera" PRPS { PROP float "zoomFactor" %g PROP float2 "fovAngles" %g %g '
                   'PROP int "flags" %d %sPROP int2 "resolution" 640 480 PROP float "pixelAspect" 1 } }\n'
                   % (self.camera, fov, fov * 0.75, flags, dof))
        for m in self.files:
            _, colour, lum, spec, gloss = MESHES[m]
            out.append('SOBJ { NAME "%s" FNAM "%s.lwo" SURF { NAME "Default" PRPS { PROP vec "BaseColor" %g %g %g '
                       'PROP float "Luminosity" %g PROP float "Diffuse" 0.9 PROP float "Specularity" %g '
                       'PROP float "Glossiness" %g PROP float "GlowValue" %g } } }\n'
                       % ((m, m) + colour + (lum, spec, gloss, min(1.0, lum * 2))))
        out += self.groups
        return ''.join(out)

    def write(self):
        path = os.path.join(SCENES, self.name + '.txt')
        with open(path, 'w') as f:
            f.write(self.text())
        return path

def still(pos, rot=(0, 0, 0), scale=(1, 1, 1)):
    return lambda t: (pos, rot, scale)

def smooth(x):
    x = max(0.0, min(1.0, x))
    return x * x * (3 - 2 * x)

# Colours of the show.
AMBER = (1.0, 0.55, 0.1)
CYAN = (0.1, 0.8, 1.0)
MAGENTA = (1.0, 0.15, 0.6)
LIME = (0.55, 1.0, 0.2)
WHITE = (1.0, 1.0, 1.0)

def build_meshes():
    mesh('torus', torus(3.0, 1.0, 48, 24), (0.75, 0.72, 0.8), spec=0.5, gloss=0.6)
    mesh('cube_amber', box(-0.6, -0.6, -0.6, 0.6, 0.6, 0.6), AMBER, lum=0.1)
    mesh('cube_cyan', box(-0.6, -0.6, -0.6, 0.6, 0.6, 0.6), CYAN, lum=0.1)
    mesh('floor', box(-40, -0.2, -40, 40, 0, 40), (0.12, 0.12, 0.16), spec=0.3)
    mesh('ring', torus(5.0, 0.35, 40, 10), (0.55, 0.6, 0.75), spec=0.8)
    mesh('ring_hot', torus(5.0, 0.35, 40, 10), MAGENTA, lum=0.2)
    mesh('star', star(), (1.0, 0.85, 0.3), lum=0.6)
    mesh('pillar_a', box(-0.42, 0, -0.42, 0.42, 1, 0.42), (0.25, 0.35, 0.9), spec=0.6)
    mesh('pillar_b', box(-0.42, 0, -0.42, 0.42, 1, 0.42), (0.9, 0.3, 0.45), spec=0.6)
    mesh('orb', sphere(0.8, 20, 12), (0.8, 0.8, 0.85), spec=1.0, gloss=0.9)
    mesh('orb_lime', sphere(0.8, 20, 12), LIME, lum=0.1)
    mesh('orb_magenta', sphere(0.8, 20, 12), MAGENTA, lum=0.1)

def orbit_scene():
    s = Scene('orbit', 12, backdrop=(0.02, 0.02, 0.05))
    s.glow = (1.5, 24)
    s.dof = (24, 2.8)
    s.add_object('floor', 'Floor', still((0, -4, 0)))
    s.add_object('torus', 'Torus', lambda t: ((0, 0.5 * math.sin(t * TAU / 4), 0),
                                             (t * 0.6, 0.5 + 0.3 * math.sin(t * 0.7), t * 0.25), (1, 1, 1)))
    for k in range(10):
        mesh_name = 'cube_amber' if k % 2 == 0 else 'cube_cyan'
        def fn(t, k=k):
            a = k * TAU / 10 + t * 0.8
            r = 6.5 + 0.8 * math.sin(t * 2 + k)
            y = 1.2 * math.sin(t * TAU / 2 + k * 0.9)
            return (r * math.cos(a), y, r * math.sin(a)), (t * 2 + k, t * 1.3, 0), (1, 1, 1)
        s.add_object(mesh_name, 'Cube (%d)' % (k + 1), fn)
    s.add_light('Key', 1, AMBER, 1.0, lambda t: ((8 * math.cos(t), 5, 8 * math.sin(t)), (0, 0, 0), (1, 1, 1)))
    s.add_light('Rim', 1, CYAN, 1.0, lambda t: ((-8 * math.cos(t * 0.7), 3, -8 * math.sin(t * 0.7)), (0, 0, 0), (1, 1, 1)))
    s.add_light('Top', 0, (0.7, 0.7, 0.8), 0.5, still((0, 10, 0), (0.4, 1.1, 0)), shadow=2)
    def cam(t):
        a = -0.6 + t * 0.22
        r = 18 - 4 * smooth(t / 12)
        eye = (r * math.sin(a), 2 + 4 * smooth(t / 12), -r * math.cos(a))
        h, p = look_at(eye, (0, 0, 0))
        return eye, (h, p, 0), (1, 1, 1)
    s.set_camera(cam)
    return s

def tunnel_scene():
    s = Scene('tunnel', 12, audio_start=-12, backdrop=(0.0, 0.0, 0.02))
    s.glow = (1.3, 16)
    s.render = ('PROP int "CH_STREAK_ENABLE" 1 PROP float "CH_STREAK_GLOWMIN" 0.3 PROP vec "CH_STREAK_COLORKEY" 1 1 1 '
                'PROP float "CH_STREAK_COLORKEYMATCH" 0 PROP vec "CH_STREAK_COLORIZE" 1 0.6 0.9 '
                'PROP float "CH_STREAK_ATTENUATION" 0.6 PROP float "CH_STREAK_ANGLE" 0.35 '
                'PROP float "CH_STREAK_COMPOSE" 2')
    for k in range(26):
        mesh_name = 'ring_hot' if k % 4 == 0 else 'ring'
        def fn(t, k=k):
            z = k * 6.0
            return (0.6 * math.sin(k * 0.5), 0.6 * math.cos(k * 0.4), z), (t * 0.5 + k * 0.3, math.pi / 2, 0), (1, 1, 1)
        s.add_object(mesh_name, 'Ring (%d)' % (k + 1), fn)
    speed = 11.0
    s.add_light('Head', 1, WHITE, 0.8, lambda t: ((0, 0, speed * t + 8), (0, 0, 0), (1, 1, 1)), rng=26)
    s.add_light('Pulse', 1, MAGENTA, 1.0, lambda t: ((2.5 * math.cos(t * 3), 2.5 * math.sin(t * 3), speed * t + 20),
                                                    (0, 0, 0), (1, 1, 1)),
                colour_fn=lambda t: (1.0, 0.15 + 0.4 * (0.5 + 0.5 * math.sin(t * TAU)), 0.6), rng=26)
    s.add_light('Tail', 1, CYAN, 0.7, lambda t: ((0, 0, speed * t - 5), (0, 0, 0), (1, 1, 1)), rng=26)
    def cam(t):
        eye = (1.2 * math.sin(t * 0.9), 1.0 * math.sin(t * 0.6), speed * t - 6)
        h, p = look_at(eye, (0.5 * math.sin(t * 0.9 + 0.8), 0.5 * math.sin(t * 0.6 + 0.6), speed * t + 10))
        return eye, (h, p, 0.35 * math.sin(t * 0.5)), (1, 1, 1)
    s.set_camera(cam)
    return s

def star_extra():
    # Rides with the camera: positions are relative to its own camera at the origin.
    s = Scene('star', 6)
    s.add_object('star', 'Star', lambda t: ((1.8 * math.sin(t * 1.3), 1.0 + 0.3 * math.sin(t * 2.1), 9),
                                           (t * 2.5, t * 1.7, t * 0.9),
                                           (smooth(t / 0.6) * smooth((6 - t) / 0.6),) * 3))
    s.add_light('StarLight', 1, (1.0, 0.9, 0.6), 0.9, still((0, 3, 4)), rng=6)
    s.set_camera(still((0, 0, 0)))
    return s

def field_scene():
    s = Scene('field', 12, audio_start=-24, backdrop=(0.03, 0.0, 0.05))
    s.gamma = True
    s.render = ('PROP int "CH_SSAO_ENABLE" 1 PROP float "CH_SSAO_DISTANCEREACH" 1.2 '
                'PROP float "CH_SSAO_MAXDEPTHDECLINE" 3 PROP float "CH_SSAO_DEPTHALIASINGEPSILON" 0.05 '
                'PROP float "CH_SSAO_OUTPUTMULTIPLIER" 1.5')
    n = 9
    for i in range(n):
        for j in range(n):
            mesh_name = 'pillar_a' if (i + j) % 2 == 0 else 'pillar_b'
            x, z = (i - (n - 1) / 2) * 1.9, (j - (n - 1) / 2) * 1.9
            def fn(t, x=x, z=z):
                d = math.sqrt(x * x + z * z)
                h = 1.2 + 3.0 * (0.5 + 0.5 * math.sin(t * 2.2 - d * 0.55))
                return (x, -2, z), (0, 0, 0), (1, h, 1)
            s.add_object(mesh_name, 'Pillar (%d)' % (i * n + j + 1), fn)
    s.add_object('floor', 'Floor', still((0, -2, 0)))
    s.add_light('Sun', 0, (0.9, 0.85, 0.8), 0.6, still((0, 10, 0), (0.5, 0.9, 0)), shadow=2)
    s.add_light('Sweep', 1, LIME, 0.9, lambda t: ((9 * math.cos(t * 0.9), 6, 9 * math.sin(t * 0.9)), (0, 0, 0), (1, 1, 1)), rng=32)
    s.add_light('Glow', 1, MAGENTA, 0.9, lambda t: ((-9 * math.cos(t * 0.6), 4, 9 * math.sin(t * 0.6)), (0, 0, 0), (1, 1, 1)), rng=32)
    def cam(t):
        a = 0.3 + t * 0.18
        eye = (20 * math.sin(a), 13 - 4 * smooth(t / 12), -20 * math.cos(a))
        h, p = look_at(eye, (0, 0, 0))
        return eye, (h, p, 0), (1, 1, 1)
    s.set_camera(cam)
    return s

def bloom_scene():
    s = Scene('bloom', 10, audio_start=-36, backdrop=(0.04, 0.02, 0.0))
    s.glow = (1.2, 40)
    s.render = ('PROP int "CH_BLOOM_ENABLE" 1 PROP float "CH_BLOOM_SPECULARMIN" 0.8 PROP float "CH_BLOOM_COMPOSE" 0.5 '
                'PROP int "CH_DOF_ADVANCED_ENABLE" 1 PROP float "CH_DOF_MINFOCUSDIST" 4 '
                'PROP float "CH_DOF_MAXFOCUSDIST" 40 PROP float "CH_DOF_FOCUSEDDIST" 18 '
                'PROP float "CH_DOF_RADIUSSCALE" 0.8')
    s.dof = (18, 2.8)
    count = 36
    for k in range(count):
        mesh_name = ['orb', 'orb_lime', 'orb_magenta'][k % 3]
        def fn(t, k=k):
            grow = smooth(t / 6)
            a = k * 0.55 + t * 0.9
            r = 0.4 + k * 0.28 * (0.3 + 0.7 * grow)
            y = (k - count / 2) * 0.12 * grow + 0.8 * math.sin(t * 2 + k * 0.4)
            sc = 0.4 + 0.9 * smooth((t - k * 0.08) / 1.5)
            return (r * math.cos(a), y, r * math.sin(a)), (0, 0, 0), (sc, sc, sc)
        s.add_object(mesh_name, 'Orb (%d)' % (k + 1), fn)
    s.add_object('ring_hot', 'Halo', lambda t: ((0, -3.5, 0), (t * 0.3, 0, 0), (1.6, 1.6, 1.6)))
    s.add_light('Warm', 1, AMBER, 0.9, lambda t: ((7 * math.cos(t * 1.1), 4, 7 * math.sin(t * 1.1)), (0, 0, 0), (1, 1, 1)), rng=22)
    s.add_light('Cool', 1, CYAN, 0.9, lambda t: ((-7 * math.cos(t * 0.8), -2, 7 * math.sin(t * 0.8)), (0, 0, 0), (1, 1, 1)), rng=22)
    s.add_light('Fill', 0, (0.5, 0.5, 0.6), 0.35, still((0, 0, 0), (0.8, 0.9, 0)), shadow=2)
    # A fountain of sparks rises through the halo into the spiral.
    s.add_fountain('Fountain', still((0, -3.5, 0)),
                   [(0.0, (1.0, 0.95, 0.8, 1.0)), (0.7, (1.0, 0.55, 0.1, 1.0)), (2.2, (0.6, 0.1, 0.4, 0.0))])
    def cam(t):
        a = t * 0.25
        r = 24 - 8 * smooth(t / 10)
        eye = (r * math.sin(a), 6 + 3 * math.sin(t * 0.4), -r * math.cos(a))
        h, p = look_at(eye, (0, 0, 0))
        return eye, (h, p, 0), (1, 1, 1)
    s.set_camera(cam)
    return s

def main():
    os.makedirs(SCENES, exist_ok=True)
    build_meshes()
    texts = [sc.write() for sc in (orbit_scene(), tunnel_scene(), star_extra(), field_scene(), bloom_scene())]
    if len(sys.argv) > 1:
        for t in texts:
            subprocess.check_call([sys.argv[1], 'build', t, '-o', t[:-4] + '.vorn'])

if __name__ == '__main__':
    main()
