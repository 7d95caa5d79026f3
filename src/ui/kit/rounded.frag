#version 440
// Keeps the pixels of its source inside a box with rounded corners.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float radius;
    vec2 boxSize;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 p = qt_TexCoord0 * boxSize;
    vec2 centre = clamp(p, vec2(radius), boxSize - vec2(radius));
    float d = length(p - centre);
    float inside = 1.0 - smoothstep(radius - 0.75, radius + 0.75, d);
    fragColor = texture(source, qt_TexCoord0) * inside * qt_Opacity;
}
