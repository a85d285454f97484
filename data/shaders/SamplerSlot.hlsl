// Declares one sampler at a texture unit the preprocessor works out, which
// register() cannot take as an expression: SAMPLER_TYPE SAMPLER_NAME at unit
// SAMPLER_SLOT (0 to 7). Included once for each sampler, with the three
// defined just before; it undefines them again.
#if SAMPLER_SLOT == 0
SAMPLER_TYPE SAMPLER_NAME : register(s0);
#elif SAMPLER_SLOT == 1
SAMPLER_TYPE SAMPLER_NAME : register(s1);
#elif SAMPLER_SLOT == 2
SAMPLER_TYPE SAMPLER_NAME : register(s2);
#elif SAMPLER_SLOT == 3
SAMPLER_TYPE SAMPLER_NAME : register(s3);
#elif SAMPLER_SLOT == 4
SAMPLER_TYPE SAMPLER_NAME : register(s4);
#elif SAMPLER_SLOT == 5
SAMPLER_TYPE SAMPLER_NAME : register(s5);
#elif SAMPLER_SLOT == 6
SAMPLER_TYPE SAMPLER_NAME : register(s6);
#elif SAMPLER_SLOT == 7
SAMPLER_TYPE SAMPLER_NAME : register(s7);
#endif
#undef SAMPLER_TYPE
#undef SAMPLER_NAME
#undef SAMPLER_SLOT
