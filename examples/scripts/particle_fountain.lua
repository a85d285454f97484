-- A fountain of glowing particles rising from a crate.

ve.Setup(640, 480, 32, true)
ve.ColorBackdrop(0x000000)
ve.PositionCamera(0, 2, -8)
ve.RotateCamera(10, 0, 0)

ve.LoadObject("../scenes/crate.layer1.x", 1)   -- the fountain's base
ve.ScaleObject(1, 50, 50, 50)                 -- in percent
ve.MakeLight(1)                                 -- a blue light above it
ve.SetPointLight(1, 0, 3, -2)
ve.ColorLight(1, 0x66CCFF)
ve.SetLightRange(1, 10)

-- Emitter 1: particles born in a small box, thrown up, falling back.
ve.MakeFxEmitterBox(1, "spark.png", 0.2, 0.1, 0.2)
ve.PositionFxEmitter(1, 0, 0.6, 0)
ve.SetFxEmitterBirthRate(1, 300)           -- particles a second
ve.SetFxEmitterLifeTime(1, 2, 0.3)         -- seconds, and how much that varies
ve.SetFxEmitterVelocity(1, 0, 5, 0)
ve.SetFxEmitterExplosion(1, 1)             -- spread out from the centre
ve.SetFxEmitterGravity(1, 0, -5, 0)
ve.SetFxEmitterParticleSize(1, 0.15)
ve.SetFxEmitterColor(1, 0x66CCFF)
ve.SetFxEmitterBlendMode(1, 2)             -- add: overlapping particles glow
ve.ShowFxEmitter(1)                        -- emitters start hidden

while ve.Run() and not ve.EscapeKey() do
  ve.SetTextColor(0x66CCFF)
  ve.Text(10, 10, "Particle fountain")
  ve.Sync()
end
