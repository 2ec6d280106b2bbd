import { describe, expect, test } from 'vitest';
import {
  buildExtensionTree,
  nodeLabel,
  packageDetails,
  parseDepends,
  type ExtensionPackageInfo,
  type ExtensionTreeNode,
} from './extensionTree';

const pkg = (
  packageName: string,
  depends: string | null = null,
  attribute: string | null = null,
  installed = false,
): ExtensionPackageInfo => ({
  packageName,
  version: '1.0',
  description: null,
  extensionServer: 'srv',
  extensionName: 'ext',
  installed,
  baseURL: '',
  fileName: '',
  size: null,
  license: null,
  label: null,
  depends,
  attribute,
  path: null,
});

test.each([
  [null, []],
  ['', []],
  ['a', ['a']],
  ['a[>=1.2], , b', ['a', 'b']],
  [' a [ >=1 ] ,b[x],  ', ['a', 'b']],
  ['[>=1], c', ['c']],
])('parseDepends(%j)', (text, names) => {
  expect(parseDepends(text)).toEqual(names);
});

// A tree as [name, installed, children] down to the depth built.
type Shape = [string, boolean, Shape[]?];
const shape = (n: ExtensionTreeNode): Shape =>
  n.children ? [n.id, n.package.installed, n.children.map(shape)] : [n.id, n.package.installed];

describe('buildExtensionTree', () => {
  test.each<{ name: string; list: ExtensionPackageInfo[]; tree: Shape[] }>([
    { name: 'empty list', list: [], tree: [] },
    {
      name: 'top-level rule: root or has children, never somebody else\'s child',
      list: [pkg('lib'), pkg('app', 'lib[>=1.2], , missing'), pkg('orphan'), pkg('solo', null, 'root'), pkg('ghost', 'missing')],
      tree: [['app', false, [['lib', false]]], ['solo', false]],
    },
    {
      name: 'children in order of first mention, each once',
      list: [pkg('a'), pkg('b'), pkg('top', 'b, a[>1], b')],
      tree: [['top', false, [['b', false], ['a', false]]]],
    },
    {
      name: 'a shared dependency shows under both parents',
      list: [pkg('base', null, null, true), pkg('p1', 'base', 'root'), pkg('p2', 'base', 'root', false)],
      tree: [['p1', true, [['base', true]]], ['p2', true, [['base', true]]]],
    },
    {
      name: 'category installed only when every child is',
      list: [pkg('x', null, null, true), pkg('y', null, null, false), pkg('cat', 'x, y', null, true)],
      tree: [['cat', false, [['x', true], ['y', false]]]],
    },
    {
      name: 'a cycle below a top-level node ends',
      list: [pkg('top', 'a', 'root'), pkg('a', 'b'), pkg('b', 'a')],
      tree: [['top', false, [['a', false, [['b', false, [['a', false]]]]]]]],
    },
    {
      name: 'a self-dependency makes the package nobody\'s top level',
      list: [pkg('self', 'self', 'root')],
      tree: [],
    },
    {
      name: 'a later duplicate replaces the earlier one in the index',
      list: [pkg('dep', null, null, false), pkg('dep', null, null, true), pkg('top', 'dep')],
      tree: [['top', true, [['dep', true]]]],
    },
  ])('$name', ({ list, tree }) => {
    expect(buildExtensionTree(list).map(shape)).toEqual(tree);
  });

  test('a long dependency chain and a dense graph build quickly', () => {
    const list = Array.from({ length: 500 }, (_, i) =>
      pkg(`p${i}`, i < 499 ? `p${i + 1}, p${Math.min(i + 2, 499)}` : 'p1', i === 0 ? 'root' : null),
    );
    const started = performance.now();
    const tree = buildExtensionTree(list);
    expect(performance.now() - started).toBeLessThan(500);
    expect(tree.map((n) => n.id)).toEqual(['p0']);
  });
});

test.each([
  [1, 'cat'],
  [3, 'cat (3 packages)'],
])('label of a category with %i children', (count, label) => {
  const children = Array.from({ length: count }, (_, i) => pkg(`c${i}`));
  const [node] = buildExtensionTree([...children, pkg('cat', children.map((c) => c.packageName).join(','))]);
  expect(nodeLabel(node!)).toBe(label);
});

test('details fall back to fixed texts', () => {
  const [node] = buildExtensionTree([{ ...pkg('solo', null, 'root'), extensionName: '', label: 'Solo' }]);
  expect(node!.name).toBe('Solo');
  expect(packageDetails(node!)).toEqual({
    name: 'solo',
    version: '1.0',
    description: '',
    vendor: 'Unknown',
    license: 'No license information',
    installed: false,
    extensionName: 'srv',
  });
});
