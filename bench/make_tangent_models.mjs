#!/usr/bin/env node
// Writes small models that carry TANGENT, for compare_channels.py: the reference harness's
// textured test cube (normal map, tangents from its UVs) as it comes, under a node mirrored in x,
// with every tangent's w negated, without its tangents (each renderer makes its own), and a
// pair of cubes side by side, the right one mirrored.
// Uses the harness's own packages (glTF-Transform), so it runs from any folder:
//
//   node bench/make_tangent_models.mjs HARNESS_DIR OUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [harness, out] = process.argv.slice(2);
if (!harness || !out) {
  process.stderr.write('usage: node make_tangent_models.mjs HARNESS_DIR OUT_DIR\n');
  process.exit(2);
}
const require = createRequire(path.resolve(harness, 'package.json'));
const { NodeIO } = await import(pathToFileURL(require.resolve('@gltf-transform/core')).href);

fs.mkdirSync(out, { recursive: true });
const source = path.join(out, 'tangent-cube.glb');
execFileSync('node', [path.join(harness, 'make-test-cube.mjs'), source, '--size', '256']);
const io = new NodeIO();

// The cube under a new root node, with what `edit` does to the document.
async function variant(name, edit) {
  const doc = await io.read(source);
  const scene = doc.getRoot().getDefaultScene();
  const cube = scene.listChildren()[0];
  const root = doc.createNode('root');
  scene.removeChild(cube);
  root.addChild(cube);
  scene.addChild(root);
  edit(doc, scene, root, cube);
  await io.write(path.join(out, name), doc);
}

await variant('tangent-cube-mirrored.glb', (_doc, _scene, root) => root.setScale([-1, 1, 1]));
await variant('tangent-cube-w-negated.glb', (doc) => {
  for (const mesh of doc.getRoot().listMeshes())
    for (const prim of mesh.listPrimitives()) {
      const tangents = prim.getAttribute('TANGENT');
      const array = tangents.getArray().slice();
      for (let i = 3; i < array.length; i += 4) array[i] = -array[i];
      tangents.setArray(array);
    }
});
// The mirror of the cube written into its vertices (x negated, winding reversed, and w negated,
// since a mirror turns cross(normal, tangent) around) with no mirroring node: what the mirrored
// node must look like, for a renderer that mirrors the bitangent with the node's transform.
await variant('tangent-cube-mirror-baked.glb', (doc) => {
  for (const mesh of doc.getRoot().listMeshes())
    for (const prim of mesh.listPrimitives()) {
      for (const [name, size] of [['POSITION', 3], ['NORMAL', 3], ['TANGENT', 4]]) {
        const accessor = prim.getAttribute(name);
        const array = accessor.getArray().slice();
        for (let i = 0; i < array.length; i += size) {
          array[i] = -array[i];
          if (size === 4) array[i + 3] = -array[i + 3];
        }
        accessor.setArray(array);
      }
      const indices = prim.getIndices();
      const order = indices.getArray().slice();
      for (let i = 0; i + 2 < order.length; i += 3) [order[i + 1], order[i + 2]] = [order[i + 2], order[i + 1]];
      indices.setArray(order);
    }
  // The node's rotation, mirrored in x as well: (x, y, z, w) becomes (x, -y, -z, w).
  for (const node of doc.getRoot().listNodes()) {
    const [x, y, z, w] = node.getRotation();
    node.setRotation([x, -y, -z, w]);
  }
});
await variant('tangent-cube-no-tangents.glb', (doc) => {
  for (const mesh of doc.getRoot().listMeshes())
    for (const prim of mesh.listPrimitives()) prim.setAttribute('TANGENT', null);
});
await variant('tangent-cube-pair.glb', (doc, scene, root, cube) => {
  root.setTranslation([-1.2, 0, 0]);
  const mirrored = doc.createNode('cube-mirrored').setMesh(cube.getMesh()).setRotation(cube.getRotation());
  scene.addChild(doc.createNode('root-mirrored').setTranslation([1.2, 0, 0]).setScale([-1, 1, 1])
    .addChild(mirrored));
});
for (const f of fs.readdirSync(out).filter((f) => f.startsWith('tangent-cube')).sort())
  process.stdout.write(`${path.join(out, f)}\n`);
