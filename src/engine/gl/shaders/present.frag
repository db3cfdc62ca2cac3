#version 330 core
// The frame as it is stored: colour already multiplied by its coverage.
in vec2 v_uv;
uniform sampler2D u_frame;
out vec4 fragColor;
void main() { fragColor = texture(u_frame, v_uv); }
