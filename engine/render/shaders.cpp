// GLSL ES 1.00 programs: the batched quad shader and the one-axis blur pass.
#include <string>

#include "engine/core/log.h"
#include "engine/render/renderer_impl.h"

namespace engine {
namespace {

// Most quads carry no colour offset: their program leaves the offset out of the fragment work,
// which is what fill-bound GPUs pay for.
const char* kPlainVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

// Texel and vertex colour are multiplied channel by channel, alpha included, so two premultiplied
// inputs give a premultiplied result with no further step.
const char* kPlainFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_tex, v_uv) * v_color;
}
)";

// The decoding of a_offset expects raw byte values 0..255, so the attribute must be fed
// unnormalised: 128 gives exactly 0, 255 gives 1 and 1 gives -1.
const char* kQuadVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
attribute vec4 a_offset;
uniform vec4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
varying vec3 v_offset;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_offset = (a_offset.rgb - 128.0) / 127.0;
  gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

// The offset is scaled by the final alpha so that it stays premultiplied.
const char* kQuadFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
varying vec3 v_offset;
void main() {
  vec4 c = texture2D(u_tex, v_uv) * v_color;
  c.rgb = clamp(c.rgb + v_offset * c.a, 0.0, c.a);
  gl_FragColor = c;
}
)";

// Reads position and uv only, so a blur draw needs just attribute slots 0 and 1 to hold valid
// data.
const char* kBlurVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
uniform vec4 u_proj;
varying vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

// Up to 13 taps: the centre plus six bilinear pairs on each side.
const char* kBlurFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
uniform vec2 u_step;
uniform float u_offsets[7];
uniform float u_weights[7];
varying vec2 v_uv;
void main() {
  vec4 sum = texture2D(u_tex, v_uv) * u_weights[0];
  for (int i = 1; i < 7; ++i) {
    vec2 o = u_step * u_offsets[i];
    sum += (texture2D(u_tex, v_uv + o) + texture2D(u_tex, v_uv - o)) * u_weights[i];
  }
  gl_FragColor = sum;
}
)";

// Returns a shader the caller must delete, or 0 after logging the driver's message; the failed
// object is already deleted by then.
GLuint compile(GLenum type, const char* source, const char* what) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetShaderInfoLog(s, sizeof(info) - 1, nullptr, info);
    logLine("render: ", what, " shader does not compile: ", info);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Both stages are compiled before either is checked, so one run logs the errors of both. The
// caller owns the returned program; 0 means failure with nothing left allocated.
GLuint link(const char* vs, const char* fs, const char* what) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, what);
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, what);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  // Locations take effect only at link time, so these calls must come before glLinkProgram.
  // Binding a name the shader lacks is harmless, which lets the plain and blur programs share this
  // code without a_offset.
  glBindAttribLocation(p, kAttribPos, "a_pos");
  glBindAttribLocation(p, kAttribUv, "a_uv");
  glBindAttribLocation(p, kAttribColor, "a_color");
  glBindAttribLocation(p, kAttribOffset, "a_offset");
  glLinkProgram(p);
  // The attached shaders are only marked for deletion here; GL frees them together with the
  // program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetProgramInfoLog(p, sizeof(info) - 1, nullptr, info);
    logLine("render: ", what, " program does not link: ", info);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace

// On success the new program is left current in GL. Its u_proj starts as all zeros after linking,
// the same as the default appliedProj.
bool buildQuadProgram(QuadProgram* out, bool withOffset) {
  out->program = withOffset ? link(kQuadVertex, kQuadFragment, "quad") : link(kPlainVertex, kPlainFragment, "plain quad");
  if (!out->program) return false;
  out->proj = glGetUniformLocation(out->program, "u_proj");
  out->tex = glGetUniformLocation(out->program, "u_tex");
  // glUniform1i writes to the current program, hence the bind first. The sampler keeps texture
  // unit 0 for the program's life, so it is set just once.
  glUseProgram(out->program);
  glUniform1i(out->tex, 0);
  return true;
}

bool buildBlurProgram(BlurProgram* out) {
  out->program = link(kBlurVertex, kBlurFragment, "blur");
  if (!out->program) return false;
  out->proj = glGetUniformLocation(out->program, "u_proj");
  out->tex = glGetUniformLocation(out->program, "u_tex");
  out->step = glGetUniformLocation(out->program, "u_step");
  // The bare array name gives the location of element 0, from which all seven values can be set in
  // one call. The shader uses u_weights[0] for the centre tap and never reads u_offsets[0].
  out->offsets = glGetUniformLocation(out->program, "u_offsets");
  out->weights = glGetUniformLocation(out->program, "u_weights");
  glUseProgram(out->program);
  glUniform1i(out->tex, 0);
  return true;
}

}  // namespace engine
