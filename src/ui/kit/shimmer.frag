#version 440
// The band of light of a Shimmer, kept to the pixels its child covers.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float shift;      // the band's offset across the width, 2v - 1
    vec4 tint;        // on-surface, not premultiplied
};
layout(binding = 1) uniform sampler2D source;

float band(float x) {
    // From the right edge (0) to the left edge (1): 0.06 up to 0.2, 0.16 at 0.5, 0.06 from 0.8.
    float t = clamp(x, 0.0, 1.0);
    if (t <= 0.2) return 0.06;
    if (t <= 0.5) return mix(0.06, 0.16, (t - 0.2) / 0.3);
    if (t <= 0.8) return mix(0.16, 0.06, (t - 0.5) / 0.3);
    return 0.06;
}

void main() {
    float coverage = texture(source, qt_TexCoord0).a;
    float x = 1.0 - qt_TexCoord0.x + shift;
    float a = band(x) * coverage * qt_Opacity;
    fragColor = vec4(tint.rgb * a, a);
}
