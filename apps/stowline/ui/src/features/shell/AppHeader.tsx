// The header band: the product title and the two cards "Repository" and "Issue Report".
import { dragRegion } from '../../lib/host';

interface AppHeaderProps {
  onRepositoryClick: () => void;
  onIssueReportClick: () => void;
}

export default function AppHeader({ onRepositoryClick, onIssueReportClick }: AppHeaderProps) {
  return (
    <div className="app-header" {...dragRegion}>
      <div className="header-left">
        <span className="header-title">Korvo Stowline</span>
      </div>
      <div className="header-right">
        <button type="button" className="header-card" onClick={onRepositoryClick}>
          <img className="header-card-icon" src="/Settings.svg" alt="Settings" width={16} height={16} />
          <span className="header-card-text">Repository</span>
        </button>
        <button type="button" className="header-card" onClick={onIssueReportClick}>
          <img className="header-card-icon" src="/Report.svg" alt="Report" width={16} height={16} />
          <span className="header-card-text">Issue Report</span>
        </button>
      </div>
    </div>
  );
}
