import { memo, useCallback, useMemo, useState } from 'react';
import { pressable } from '../../components/pressable';
import { VirtualList, sameSlot, type RowSlot } from '../../components/VirtualList';
import { buildPackageTree, visibleRows, type PackageRowLike, type PackageTreeNode } from './packageTree';

export interface TreeViewProps {
  data: readonly PackageRowLike[];
  onUpdate?: (packageId: string) => void;
  onRemove?: (packageId: string) => void;
  isLoading?: boolean;
}

// Height of a category or package row, and the space between rows.
const ROW_HEIGHT = 26;
const ROW_GAP = 4;

// Installed packages by category. Expansion and selection are kept by node id,
// so they survive new rows while the tree is shown. Only the rows in view are drawn.
export function TreeView({ data }: TreeViewProps) {
  const tree = useMemo(() => {
    console.log('TreeView received data:', data);
    console.log('TreeView buildTree called with packages:', data.length);
    const built = buildPackageTree(data);
    console.log('TreeView buildTree result:', built.length, 'categories');
    return built;
  }, [data]);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [selected, setSelected] = useState<string | null>(null);
  const rows = useMemo(() => visibleRows(tree, expanded), [tree, expanded]);

  const toggle = useCallback((id: string) => {
    setExpanded((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
    setSelected(id);
  }, []);

  return (
    <VirtualList
      className="tree-view"
      count={rows.length}
      rowKey={(i) => rows[i]!.id}
      estimateSize={() => ROW_HEIGHT}
      gap={ROW_GAP}
      renderRow={(i, slot) => {
        const node = rows[i]!;
        return (
          <TreeRowView
            node={node}
            slot={slot}
            expanded={expanded.has(node.id)}
            selected={selected === node.id}
            onToggle={toggle}
            onSelect={setSelected}
          />
        );
      }}
    />
  );
}

interface TreeRowViewProps {
  node: PackageTreeNode;
  slot: RowSlot;
  expanded: boolean;
  selected: boolean;
  onToggle: (id: string) => void;
  onSelect: (id: string) => void;
}

// A category row, or a package row in its category's indented block.
const TreeRowView = memo(
  function TreeRowView({ node, slot, expanded, selected, onToggle, onSelect }: TreeRowViewProps) {
    if (node.type === 'category') {
      return (
        <div {...slot} className={selected ? 'tree-item selected' : 'tree-item'}>
          <div className="tree-item-header" {...pressable(() => onToggle(node.id))} aria-expanded={expanded}>
            <img className="arrow-icon" src={expanded ? '/More_Down2.svg' : '/More_upper.svg'} alt="Toggle" />
            <img className="folder-icon" src="/Folder.svg" alt="Folder" />
            <span className="tree-text" title={node.name}>
              {node.name}
            </span>
          </div>
        </div>
      );
    }
    return (
      <div {...slot} className="tree-item-expanded">
        <div className={selected ? 'sub-tree-item selected' : 'sub-tree-item'}>
          <button type="button" className="sub-tree-item-header" onClick={() => onSelect(node.id)}>
            <img className="folder-icon" src="/Sub Folder.svg" alt="Sub Folder" />
            <span className="sub-tree-text" title={node.name}>
              {node.name}
            </span>
          </button>
        </div>
      </div>
    );
  },
  (a, b) =>
    a.node === b.node &&
    a.expanded === b.expanded &&
    a.selected === b.selected &&
    sameSlot(a.slot, b.slot) &&
    a.onToggle === b.onToggle &&
    a.onSelect === b.onSelect,
);
