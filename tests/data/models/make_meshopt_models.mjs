// Writes MeshoptSphere.glb (a sphere with vertex colours whose every buffer view is compressed:
// positions and colours with the vertex codec's version 1, colours through the colour filter,
// normals through the octahedral filter, triangles with the index codec) and PlainSphere.glb
// (the same data, decoded, uncompressed), next to this script.
//   node make_meshopt_models.mjs NODE_MODULES   (a folder holding the npm package meshoptimizer)
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const modules = process.argv[2];
const { MeshoptEncoder, MeshoptDecoder } = await import(
  pathToFileURL(join(modules, 'meshoptimizer', 'index.js')).href);
await MeshoptEncoder.ready;
await MeshoptDecoder.ready;
const here = dirname(fileURLToPath(import.meta.url));

const rings = 24, segments = 48;
const positions = [], normals = [], colours = [], indices = [];
for (let r = 0; r <= rings; ++r) {
  const theta = Math.PI * r / rings;
  for (let s = 0; s <= segments; ++s) {
    const phi = 2 * Math.PI * s / segments;
    const n = [Math.sin(theta) * Math.cos(phi), Math.cos(theta), -Math.sin(theta) * Math.sin(phi)];
    normals.push(...n);
    positions.push(...n);
    // A hue around the equator, darker toward the poles, opaque.
    const h = s / segments * 6, k = Math.sin(theta);
    const c = [Math.abs(h - 3) - 1, 2 - Math.abs(h - 2), 2 - Math.abs(h - 4)]
      .map((v) => Math.min(Math.max(v, 0), 1) * (0.3 + 0.7 * k));
    colours.push(...c, 1);
  }
}
for (let r = 0; r < rings; ++r)
  for (let s = 0; s < segments; ++s) {
    const a = r * (segments + 1) + s, b = (r + 1) * (segments + 1) + s;
    indices.push(a, b, a + 1, a + 1, b, b + 1);
  }
const count = positions.length / 3;

// The stored forms: float positions; normals as 8-bit octahedral, colours as 8-bit YCoCg (both
// with the filters' encoders); 16-bit indices.
const positionBytes = new Uint8Array(new Float32Array(positions).buffer);
const normal4 = new Float32Array(count * 4);
for (let i = 0; i < count; ++i) normal4.set(normals.slice(i * 3, i * 3 + 3), i * 4);
const normalFiltered = MeshoptEncoder.encodeFilterOct(normal4, count, 4, 8);
const colourFiltered = MeshoptEncoder.encodeFilterColor(new Float32Array(colours), count, 4, 8);
const indexBytes = new Uint8Array(new Uint16Array(indices).buffer);

const views = [
  { name: 'positions', raw: positionBytes, stride: 12, mode: 'ATTRIBUTES', filter: 'NONE' },
  { name: 'normals', raw: normalFiltered, stride: 4, mode: 'ATTRIBUTES', filter: 'OCTAHEDRAL' },
  { name: 'colours', raw: colourFiltered, stride: 4, mode: 'ATTRIBUTES', filter: 'COLOR' },
  { name: 'indices', raw: indexBytes, stride: 2, mode: 'TRIANGLES', filter: 'NONE' },
];
for (const v of views) {
  v.count = v.raw.length / v.stride;
  v.packed = MeshoptEncoder.encodeGltfBuffer(v.raw, v.count, v.stride, v.mode, 1);
  // What a decoder gives back (the filters are lossy): the uncompressed twin holds this.
  const out = new Uint8Array(v.raw.length);
  MeshoptDecoder.decodeGltfBuffer(out, v.count, v.stride, v.packed, v.mode, v.filter);
  v.decoded = out;
}
if (views[0].packed[0] !== 0xa1 || views[2].packed[0] !== 0xa1)
  throw new Error('the encoder did not write version 1');

function glb(json, bin) {
  const pad = (b, fill) => {
    const out = new Uint8Array(Math.ceil(b.length / 4) * 4).fill(fill);
    out.set(b);
    return out;
  };
  const jsonBytes = pad(new TextEncoder().encode(JSON.stringify(json)), 0x20);
  const binBytes = pad(bin, 0);
  const total = 12 + 8 + jsonBytes.length + 8 + binBytes.length;
  const out = new Uint8Array(total);
  const dv = new DataView(out.buffer);
  dv.setUint32(0, 0x46546c67, true); dv.setUint32(4, 2, true); dv.setUint32(8, total, true);
  dv.setUint32(12, jsonBytes.length, true); dv.setUint32(16, 0x4e4f534a, true);
  out.set(jsonBytes, 20);
  dv.setUint32(20 + jsonBytes.length, binBytes.length, true);
  dv.setUint32(24 + jsonBytes.length, 0x004e4942, true);
  out.set(binBytes, 28 + jsonBytes.length);
  return out;
}

function concat(parts) {
  const offsets = [];
  let size = 0;
  for (const p of parts) { offsets.push(size); size = Math.ceil((size + p.length) / 4) * 4; }
  const out = new Uint8Array(size);
  parts.forEach((p, i) => out.set(p, offsets[i]));
  return { out, offsets };
}

const bounds = { min: [-1, -1, -1], max: [1, 1, 1] };
const accessors = [
  { bufferView: 0, componentType: 5126, count, type: 'VEC3', ...bounds },
  { bufferView: 1, componentType: 5120, normalized: true, count, type: 'VEC3' },
  { bufferView: 2, componentType: 5121, normalized: true, count, type: 'VEC4' },
  { bufferView: 3, componentType: 5123, count: indices.length, type: 'SCALAR' },
];
const meshes = [{ name: 'sphere', primitives: [{ attributes: { POSITION: 0, NORMAL: 1, COLOR_0: 2 }, indices: 3 }] }];
const base = { asset: { version: '2.0', generator: 'make_meshopt_models.mjs' }, scene: 0,
  extensionsUsed: ['KHR_mesh_quantization'], extensionsRequired: ['KHR_mesh_quantization'],
  scenes: [{ nodes: [0] }], nodes: [{ name: 'sphere', mesh: 0 }], meshes, accessors };

{
  const { out, offsets } = concat(views.map((v) => v.decoded));
  writeFileSync(join(here, 'PlainSphere.glb'), glb({ ...base, buffers: [{ byteLength: out.length }],
    bufferViews: views.map((v, i) => ({ buffer: 0, byteOffset: offsets[i], byteLength: v.decoded.length,
      ...(v.mode === 'ATTRIBUTES' ? { byteStride: v.stride } : {}) })) }, out));
}
{
  const { out, offsets } = concat(views.map((v) => v.packed));
  let fallbackAt = 0;
  const bufferViews = views.map((v, i) => {
    const view = { buffer: 1, byteOffset: fallbackAt, byteLength: v.raw.length,
      ...(v.mode === 'ATTRIBUTES' ? { byteStride: v.stride } : {}),
      extensions: { KHR_meshopt_compression: { buffer: 0, byteOffset: offsets[i], byteLength: v.packed.length,
        byteStride: v.stride, count: v.count, mode: v.mode, filter: v.filter } } };
    fallbackAt += Math.ceil(v.raw.length / 4) * 4;
    return view;
  });
  writeFileSync(join(here, 'MeshoptSphere.glb'), glb({ ...base,
    extensionsUsed: ['KHR_meshopt_compression', 'KHR_mesh_quantization'],
    extensionsRequired: ['KHR_meshopt_compression', 'KHR_mesh_quantization'],
    buffers: [{ byteLength: out.length },
      { byteLength: fallbackAt, extensions: { KHR_meshopt_compression: { fallback: true } } }],
    bufferViews }, out));
}
console.log(views.map((v) => `${v.name}: ${v.raw.length} -> ${v.packed.length} bytes`).join('\n'));
