import { expect, test } from 'vitest';
import { buildPackageTree, countCategories, visibleRows } from './packageTree';

const row = (id: string, category: string, version = '1.0') => ({ id, name: id, version, category });

test.each([
  { rows: [], tree: [], categories: 0 },
  {
    rows: [row('a1', 'A'), row('b1', 'B'), row('a2', 'A', '2.1')],
    tree: [
      ['category-A', 'A', ['package-a1:a1 (1.0)', 'package-a2:a2 (2.1)']],
      ['category-B', 'B', ['package-b1:b1 (1.0)']],
    ],
    categories: 2,
  },
  {
    rows: [row('x', 'Tools'), row('y', 'tools')],
    tree: [
      ['category-Tools', 'Tools', ['package-x:x (1.0)']],
      ['category-tools', 'tools', ['package-y:y (1.0)']],
    ],
    categories: 2,
  },
])('tree of $rows.length rows', ({ rows, tree, categories }) => {
  const built = buildPackageTree(rows).map((c) => [c.id, c.name, c.children.map((p) => `${p.id}:${p.name}`)]);
  expect(built).toEqual(tree);
  expect(countCategories(rows)).toBe(categories);
});

test.each([
  { expanded: [], shown: ['category-A', 'category-B'] },
  { expanded: ['category-A'], shown: ['category-A', 'package-a1', 'package-a2', 'category-B'] },
  { expanded: ['category-B', 'category-gone'], shown: ['category-A', 'category-B', 'package-b1'] },
])('rows shown with $expanded expanded', ({ expanded, shown }) => {
  const tree = buildPackageTree([row('a1', 'A'), row('b1', 'B'), row('a2', 'A')]);
  expect(visibleRows(tree, new Set(expanded)).map((r) => r.id)).toEqual(shown);
});
