#version 330 core
in vec3 v_color;
uniform bool u_useColor;
uniform vec3 u_color;
out vec4 fragColor;
void main() { fragColor = vec4(u_useColor ? u_color : v_color, 1.0); }
