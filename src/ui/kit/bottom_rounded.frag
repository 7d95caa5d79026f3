#version 440
// Keeps the pixels of its source inside a box whose bottom corners are rounded (top square).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 boxSize;
    float cornerRadius;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 p = qt_TexCoord0 * boxSize;
    float inside = 1.0;
    float r = cornerRadius;
    if (p.y > boxSize.y - r) {
        vec2 centre = vec2(clamp(p.x, r, boxSize.x - r), boxSize.y - r);
        float d = length(p - centre);
        inside = 1.0 - smoothstep(r - 0.75, r + 0.75, d);
    }
    fragColor = texture(source, qt_TexCoord0) * inside * qt_Opacity;
}
