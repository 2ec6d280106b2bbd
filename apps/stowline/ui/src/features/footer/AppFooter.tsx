// The strip at the bottom of window "main" that follows an SDK operation and,
// after a failure, offers the newest warnings and errors of the service's log.
import type { OperationType } from '../../lib/types';
import { failureText, footerState, operationText, percentText } from './footerText';
import { panelEntries, type LogEntry } from './serverLog';

export interface AppFooterProps {
  isVisible: boolean;
  operationMessage: string;
  processId: string;
  progressPercentage: number;
  maxProgress: number;
  valueFormat: string;
  isUpdateOperation: boolean;
  hasError: boolean;
  /** The kind of the SDK operation that failed, when known. */
  failedOperation: OperationType | null;
  onToggleExpand: () => void;
  isExpanded: boolean;
  logs: readonly LogEntry[];
}

export default function AppFooter(props: AppFooterProps) {
  const state = footerState(props.isVisible, props.hasError);
  if (state === 'hidden') return null;
  const text = operationText(props.isUpdateOperation, props.operationMessage);
  const expanded = state === 'failure' && props.isExpanded;
  const cls = (base: string) => `${base}${expanded ? ' expanded' : ''}`;

  if (state === 'progress') {
    return (
      <div className="app-footer with-progress">
        <div className="footer-content">
          <div className="footer-header">
            <div className="footer-info">
              <span className="footer-text">{text}</span>
              <span className="footer-divider" />
              {props.processId !== '' && <span className="footer-text">{props.processId}</span>}
              <span className="footer-divider" />
              <span className="footer-progress">
                {percentText(props.progressPercentage, props.maxProgress, props.valueFormat)}
              </span>
            </div>
            <div className="footer-progress-bar">
              <div className="footer-progress-container">
                <div className="footer-progress-indicator" />
              </div>
            </div>
          </div>
        </div>
      </div>
    );
  }

  return (
    <div className={cls('app-footer')}>
      <div className={cls('footer-content')}>
        <div className="footer-header">
          <div className="footer-info">
            <span className="footer-text">{text}</span>
            <span className="footer-divider" />
            <span className="footer-text error">
              {failureText(props.isUpdateOperation, props.operationMessage, props.failedOperation)}
            </span>
            <button type="button" className={cls('footer-progress error')} onClick={props.onToggleExpand}>
              Show Logs
              <img src="/More_upper2.svg" alt="Toggle logs" width={12} height={12} />
            </button>
          </div>
        </div>
        {expanded && (
          <div className="footer-logs-container">
            {panelEntries(props.logs).map((entry) => (
              <div className="footer-log-entry" key={entry.id}>
                <span className="footer-log-timestamp">[{entry.timestamp}]</span>
                <span className={`footer-log-level footer-log-level-${entry.level.toLowerCase()}`}>
                  [{entry.level}]
                </span>
                <span className="footer-log-message">{entry.message}</span>
              </div>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
