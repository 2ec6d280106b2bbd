import { memo, useRef, type RefObject } from 'react';
import { useFocusFallback } from '../../components/focusFallback';
import { pressable } from '../../components/pressable';
import { RestingButton } from '../../components/RestingButton';
import { VirtualList, sameSlot, type RowSlot } from '../../components/VirtualList';
import { nodeLabel, type ExtensionTreeNode } from './extensionTree';

export interface ExtensionPackageTreeProps {
  tree: readonly ExtensionTreeNode[];
  expanded: ReadonlySet<string>;
  installing: ReadonlySet<string>;
  onToggle: (id: string) => void;
  onDetails: (node: ExtensionTreeNode) => void;
  onInstall: (node: ExtensionTreeNode, isChild: boolean) => void;
  onUninstall: (node: ExtensionTreeNode) => void;
  onUninstallAll: (node: ExtensionTreeNode) => void;
}

// Height of one row and the space between top-level nodes.
const ROW_HEIGHT = 32;
const NODE_GAP = 2;

// Only the top-level nodes in view are drawn, each with its child rows while expanded.
export function ExtensionPackageTree(props: ExtensionPackageTreeProps) {
  const { tree, expanded } = props;
  return (
    <div className="extension-sdk-tree-view">
      <VirtualList
        className="ext-tree-container"
        count={tree.length}
        rowKey={(i) => tree[i]!.id}
        estimateSize={(i) => {
          const node = tree[i]!;
          return ROW_HEIGHT * (1 + (expanded.has(node.id) ? (node.children?.length ?? 0) : 0));
        }}
        gap={NODE_GAP}
        renderRow={(i, slot) => (
          <TopLevelRow
            slot={slot}
            node={tree[i]!}
            expanded={expanded.has(tree[i]!.id)}
            installing={props.installing}
            onToggle={props.onToggle}
            onDetails={props.onDetails}
            onInstall={props.onInstall}
            onUninstall={props.onUninstall}
            onUninstallAll={props.onUninstallAll}
          />
        )}
      />
    </div>
  );
}

type RowProps = Omit<ExtensionPackageTreeProps, 'tree' | 'expanded'> & {
  node: ExtensionTreeNode;
  expanded: boolean;
  slot: RowSlot;
};

const TopLevelRow = memo(function TopLevelRow({
  slot,
  node,
  expanded,
  installing,
  onToggle,
  onDetails,
  onInstall,
  onUninstall,
  onUninstallAll,
}: RowProps) {
  const installed = node.package.installed;
  const busy = installing.has(node.package.packageName);
  const expander = useRef<HTMLSpanElement>(null);
  return (
    <div {...slot} className="ext-tree-item-wrapper">
      <div className={`ext-tree-item ${node.isCategory ? 'category' : 'package'}`}>
        {node.isCategory && (
          <span
            ref={expander}
            className={`ext-tree-item-chevron codicon ${expanded ? 'codicon-chevron-down' : 'codicon-chevron-right'}`}
            {...pressable(() => onToggle(node.id))}
            aria-label={expanded ? 'Collapse' : 'Expand'}
            aria-expanded={expanded}
          />
        )}
        <span className="ext-tree-label" title={node.name} {...pressable(() => onDetails(node))}>
          {nodeLabel(node)}
        </span>
        <span className="ext-tree-action">
          {installed ? (
            <RestingButton
              className="btn-uninstall"
              resting={busy}
              onClick={() => (node.isCategory ? onUninstallAll(node) : onUninstall(node))}
            >
              {node.isCategory ? 'Uninstall All' : 'Uninstall'}
            </RestingButton>
          ) : (
            <RestingButton className="btn-install" resting={busy} onClick={() => onInstall(node, false)}>
              {busy ? 'Installing...' : 'Install'}
            </RestingButton>
          )}
        </span>
      </div>
      {expanded && node.children && node.children.length > 0 && (
        <ChildRows
          nodes={node.children}
          installing={installing}
          expander={expander}
          onDetails={onDetails}
          onInstall={onInstall}
          onUninstall={onUninstall}
        />
      )}
    </div>
  );
}, sameRow);

interface ChildRowsProps extends Pick<RowProps, 'installing' | 'onDetails' | 'onInstall' | 'onUninstall'> {
  nodes: readonly ExtensionTreeNode[];
  /** The parent's expander, which takes the focus when the rows fold away while one of them had it. */
  expander: RefObject<HTMLElement | null>;
}

// The rows of a category's children. A reload of the packages folds the tree:
// the focus a child's button had then goes to the parent's expander.
function ChildRows({ nodes, installing, expander, onDetails, onInstall, onUninstall }: ChildRowsProps) {
  const root = useRef<HTMLDivElement>(null);
  useFocusFallback(root, () => expander.current);
  return (
    <div ref={root} className="ext-tree-children">
      {nodes.map((child) => {
        const childBusy = installing.has(child.package.packageName);
        return (
          <div key={child.id} className={`ext-tree-item ${child.isCategory ? 'category' : 'package'}`}>
            <span className="ext-tree-label" title={child.name} {...pressable(() => onDetails(child))}>
              {child.name}
            </span>
            <span className="ext-tree-action">
              {child.package.installed ? (
                <RestingButton className="btn-uninstall" resting={childBusy} onClick={() => onUninstall(child)}>
                  Uninstall
                </RestingButton>
              ) : (
                <RestingButton className="btn-install" resting={childBusy} onClick={() => onInstall(child, true)}>
                  {childBusy ? 'Installing...' : 'Install'}
                </RestingButton>
              )}
            </span>
          </div>
        );
      })}
    </div>
  );
}

function sameRow(a: RowProps, b: RowProps): boolean {
  return (
    sameSlot(a.slot, b.slot) &&
    a.node === b.node &&
    a.expanded === b.expanded &&
    a.installing === b.installing &&
    a.onToggle === b.onToggle &&
    a.onDetails === b.onDetails &&
    a.onInstall === b.onInstall &&
    a.onUninstall === b.onUninstall &&
    a.onUninstallAll === b.onUninstallAll
  );
}
